// Speed of the component operations a host calls most, through the real libraries loaded
// with dlopen, at list sizes of 1,000 and 10,000 records and a 100-row level table.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "ComponentApi/Factories.h"
#include "ComponentApi/ICompanionManager.h"
#include "ComponentApi/ITessamontManager.h"
#include "ComponentApi/InterfaceIds.h"

namespace {

// Loads a library from the build for the whole run.
class Library {
public:
    explicit Library(const char* fileName)
        : m_handle(dlopen((std::string(QUILLARN_LIB_DIR) + "/" + fileName).c_str(), RTLD_NOW | RTLD_LOCAL)) {
        if (m_handle == nullptr) {
            throw std::runtime_error(dlerror());
        }
    }
    ~Library() { dlclose(m_handle); }
    ComponentFactory Factory(const char* name) const {
        return reinterpret_cast<ComponentFactory>(dlsym(m_handle, name));
    }

private:
    void* m_handle;
};

// Companion.DAT lives in the current folder: run in a scratch folder of our own.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "components-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a scratch folder");
        }
        m_path = pattern;
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_path);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::current_path(m_previous, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
    std::filesystem::path m_previous;
};

const Library& CompanionLibrary() {
    static const Library library("libCompanion.so");
    return library;
}

const Library& TessamontLibrary() {
    static const Library library("libTessamont.so");
    return library;
}

struct ReleaseComponent {
    void operator()(IComponent* component) const { component->Release(); }
};
using CompanionPtr = std::unique_ptr<ICompanionManager, ReleaseComponent>;
using TessamontPtr = std::unique_ptr<ITessamontManager, ReleaseComponent>;

CompanionPtr NewCompanion() {
    auto factory = CompanionLibrary().Factory(kCompanionFactoryName);
    return CompanionPtr(static_cast<ICompanionManager*>(factory(&IID_ICompanionManager, kCompanionManagerVersion)));
}

CompanionRecord RecordFor(uint32_t userId) {
    CompanionRecord record{};
    record.UserId = userId;
    std::snprintf(record.LongText, sizeof(record.LongText), "companion number %u", userId);
    std::snprintf(record.ShortText, sizeof(record.ShortText), "#%u", userId);
    return record;
}

CompanionPtr FilledCompanion(int64_t count) {
    CompanionPtr manager = NewCompanion();
    for (int64_t i = 0; i < count; ++i) {
        CompanionRecord record = RecordFor(static_cast<uint32_t>(i + 1));
        manager->AddOrUpdate(&record);
    }
    return manager;
}

// Fills an empty list with n new records: every addition scans the list for its id first.
void BM_AddOrUpdate(benchmark::State& state) {
    const int64_t count = state.range(0);
    for (auto _ : state) {
        CompanionPtr manager = FilledCompanion(count);
        benchmark::DoNotOptimize(manager->GetCount());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// Finds ids spread over the whole list (the mean scan is half the list).
void BM_Find(benchmark::State& state) {
    const int64_t count = state.range(0);
    CompanionPtr manager = FilledCompanion(count);
    uint32_t next = 0;
    for (auto _ : state) {
        next = next % static_cast<uint32_t>(count) + 1;
        benchmark::DoNotOptimize(manager->Find(next));
    }
    state.SetItemsProcessed(state.iterations());
}

// Removes the record in the middle of the list; it is put back untimed.
void BM_Remove(benchmark::State& state) {
    const int64_t count = state.range(0);
    CompanionPtr manager = FilledCompanion(count);
    const uint32_t middle = static_cast<uint32_t>(count / 2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(manager->Remove(middle));
        state.PauseTiming();
        CompanionRecord record = RecordFor(middle);
        manager->AddOrUpdate(&record);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}

// Writes the whole list (one change before each save, so there is something to write).
void BM_Save(benchmark::State& state) {
    ScratchFolder folder;
    const int64_t count = state.range(0);
    CompanionPtr manager = FilledCompanion(count);
    for (auto _ : state) {
        manager->SetShortText(1, "changed", 1);
        if (!manager->Save()) {
            state.SkipWithError("Save failed");
        }
    }
    state.SetBytesProcessed(state.iterations() * (8 + count * 172));
}

// Reads a file of n records into an object that holds n records already. Each round uses a
// fresh object (made untimed): a Load never frees the records it replaces, so one object
// loaded over and over would measure its growing pool instead.
void BM_Load(benchmark::State& state) {
    ScratchFolder folder;
    const int64_t count = state.range(0);
    {
        CompanionPtr writer = FilledCompanion(count);
        writer->Save();
    }
    for (auto _ : state) {
        state.PauseTiming();
        CompanionPtr manager = FilledCompanion(count);
        state.ResumeTiming();
        if (!manager->Load()) {
            state.SkipWithError("Load failed");
        }
        state.PauseTiming();
        manager.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * (8 + count * 172));
}

// Look-ups on a 100-row table, scores spread over every row and past the last.
void BM_GetLevelName(benchmark::State& state) {
    ScratchFolder folder;
    const int rows = static_cast<int>(state.range(0));
    std::string xml = "<theme><tessamont>";
    for (int i = 1; i <= rows; ++i) {
        xml += "<levelitem score=\"" + std::to_string(i * 100) + "\" image=\"" + std::to_string(i) + "\">Level " +
               std::to_string(i) + "</levelitem>";
    }
    xml += "</tessamont></theme>";
    std::ofstream(folder.Path() / "theme.xml") << xml;
    auto factory = TessamontLibrary().Factory(kTessamontFactoryName);
    TessamontPtr manager(static_cast<ITessamontManager*>(factory(&IID_ITessamontManager, kTessamontManagerVersion)));
    if (!manager->Load((folder.Path() / "theme.xml").c_str())) {
        state.SkipWithError("theme did not load");
        return;
    }
    int64_t score = 0;
    for (auto _ : state) {
        score = (score + 137) % (static_cast<int64_t>(rows) * 100 + 100);
        benchmark::DoNotOptimize(manager->GetLevelName(score, 0));
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_AddOrUpdate)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Find)->Arg(1000)->Arg(10000);
BENCHMARK(BM_Remove)->Arg(1000)->Arg(10000);
BENCHMARK(BM_Save)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Load)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetLevelName)->Arg(100);

}  // namespace

BENCHMARK_MAIN();
