#pragma once
// A companion object from the real library, working in a fresh current folder so its
// Companion.DAT never touches anything else.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "ComponentApi/ICompanionManager.h"
#include "ComponentLibrary.h"
#include "tests/support/CurrentFolder.h"
#include "tests/support/TempFolder.h"

namespace component_test {

inline constexpr const char* kDataFile = "Companion.DAT";

CompanionRecord MakeRecord(uint32_t userId, std::string_view longText = "", std::string_view shortText = "",
                           uint16_t code = 0);
std::string RecordBytes(const CompanionRecord& record);

class CompanionFixture : public testing::Test {
protected:
    void SetUp() override;

    ComponentPtr<ICompanionManager> NewManager() const;
    // Whether the object holds unsaved changes, seen the only way a host can see it: a Save
    // that finds nothing to do writes no file. Clears the flag when it was set.
    bool SaveWrites();
    bool DataFileExists() const;
    std::string DataFileBytes() const;
    void WriteDataFile(std::string_view bytes) const;

    testsupport::TempFolder m_folder;
    testsupport::CurrentFolder m_current{m_folder.Path()};
    ComponentLibrary m_library{kCompanionLibrary};
    ComponentPtr<ICompanionManager> m_manager;
};

}  // namespace component_test
