/*
 * Opens two component libraries in turn, has each create its manager object through an exported
 * factory, and puts one line of what the object answers on standard output and in the log. A
 * missing library or object leaves a note and ends only its own report, so the second report still
 * runs when the first gave nothing.
 */
#include "ComponentReport.h"

#include "ComponentApi/Factories.h"
#include "ComponentApi/ICompanionManager.h"
#include "ComponentApi/ITessamontManager.h"
#include "ComponentApi/InterfaceIds.h"

#include "platform/fs/Path.h"
#include "platform/proc/SharedLibrary.h"
#include "platform/text/Text.h"

#include <iostream>
#include <memory>

namespace lobby {

namespace {

// Frees a component object the protocol's way.
struct ComponentRelease {
    // unique_ptr calls its deleter only for a non-null pointer, so a factory that returned null
    // needs no check here.
    void operator()(IComponent* object) const { object->Release(); }
};

template <class Interface>
using ComponentPtr = std::unique_ptr<Interface, ComponentRelease>;

template <class Interface>
ComponentPtr<Interface> Create(const proc::SharedLibrary& library, const char* factoryName, const InterfaceId& iid,
                               uint32_t version) {
    // A missing symbol and a factory that returns null both come out as a null pointer, so callers
    // have one case to test.
    auto factory = reinterpret_cast<ComponentFactory>(library.Symbol(factoryName));
    if (!factory) return nullptr;
    return ComponentPtr<Interface>(static_cast<Interface*>(factory(&iid, version)));
}

}  // namespace

void ComponentReport::Run() {
    ReportLevel();
    ReportCompanions();
}

// Installed beside the lobby, or in the build's lib folder next to its bin folder.
std::string ComponentReport::FindLibrary(const std::string& fileName) const {
    // The lib folder is tried first and wins when both places hold the file. For the folder /x/bin
    // that is /x/bin/../lib.
    for (const std::string& candidate :
         {fs::Combine(fs::Combine(m_folder, "../lib"), fileName), fs::Combine(m_folder, fileName)})
        if (fs::PathFileExists(candidate)) return candidate;
    return {};
}

std::unique_ptr<proc::SharedLibrary> ComponentReport::OpenLibrary(const std::string& fileName, const char* what) const {
    std::string path = FindLibrary(fileName);
    std::string error = "not found";
    // An empty path skips the load, so "not found" stays as the reason; otherwise Load is handed
    // the text to fill in.
    std::unique_ptr<proc::SharedLibrary> library = path.empty() ? nullptr : proc::SharedLibrary::Load(path, &error);
    if (!library) std::cerr << "Orrinvale: " << what << " library " << fileName << ": " << error << "\n";
    return library;
}

void ComponentReport::ReportLevel() {
    const std::string fileName = proc::SharedLibrary::FileName("Tessamont");
    std::unique_ptr<proc::SharedLibrary> library = OpenLibrary(fileName, "level table");
    if (!library) return;
    // Declared after the library so that it is destroyed first: Release runs code that lives in
    // that library.
    auto levels =
        Create<ITessamontManager>(*library, kTessamontFactoryName, IID_ITessamontManager, kTessamontManagerVersion);
    if (!levels) {
        std::cerr << "Orrinvale: " << fileName << " gave no level table\n";
        return;
    }
    std::string theme = fs::Combine(m_folder, "theme.xml");
    // Having no theme is a normal state and leaves no note; only one that is there but cannot be
    // loaded is reported.
    if (!fs::PathFileExists(theme)) return;
    if (!levels->Load(theme.c_str())) {
        std::cerr << "Orrinvale: theme.xml could not be read as a level table\n";
        return;
    }
    Say("level " + text::ToUtf8(levels->GetLevelName(sampleScore, 0)) + " " +
        std::to_string(levels->GetLevelImage(sampleScore, 0)));
}

void ComponentReport::ReportCompanions() {
    const std::string fileName = proc::SharedLibrary::FileName("Companion");
    std::unique_ptr<proc::SharedLibrary> library = OpenLibrary(fileName, "companion");
    if (!library) return;
    auto companions =
        Create<ICompanionManager>(*library, kCompanionFactoryName, IID_ICompanionManager, kCompanionManagerVersion);
    if (!companions) {
        std::cerr << "Orrinvale: " << fileName << " gave no companion list\n";
        return;
    }
    // Companion.DAT is read from the current folder, which the lobby made its own folder.
    if (!companions->Load()) std::cerr << "Orrinvale: no companion list read from Companion.DAT\n";
    // Reached after a failed load too, so this line appears whenever the object could be created.
    Say("companions " + std::to_string(companions->GetCount()));
}

void ComponentReport::Say(const std::string& line) {
    std::cout << line << std::endl;
    m_log.Append(line);
}

}  // namespace lobby
