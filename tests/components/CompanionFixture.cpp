/*
 * Builds companion records and gives each test a manager created by the loaded library. SetUp
 * checks that the library loaded before asking it for a factory, then keeps the new manager in
 * m_manager. The file helpers work in m_folder, which the fixture also makes the current folder.
 */
#include "CompanionFixture.h"

#include "tests/support/TestFiles.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "ComponentApi/InterfaceIds.h"

namespace component_test {

// HostBytes gets a pattern that depends on the id, so records of different users differ there too:
// id 42 gives 42, 43, 44 and so on, wrapping past 255.
CompanionRecord MakeRecord(uint32_t userId, std::string_view longText, std::string_view shortText, uint16_t code) {
    CompanionRecord record{};
    record.UserId = userId;
    record.Code = code;
    for (size_t i = 0; i < sizeof(record.HostBytes); ++i) {
        record.HostBytes[i] = static_cast<uint8_t>(userId + i);
    }
    // A text that fills the array is left without a terminator; a shorter one is followed by the
    // zeros of the initialiser.
    std::memcpy(record.LongText, longText.data(), std::min(longText.size(), sizeof(record.LongText)));
    std::memcpy(record.ShortText, shortText.data(), std::min(shortText.size(), sizeof(record.ShortText)));
    return record;
}

std::string RecordBytes(const CompanionRecord& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof(record));
}

void CompanionFixture::SetUp() {
    ASSERT_TRUE(m_library.IsLoaded()) << m_library.Error();
    m_manager = NewManager();
    ASSERT_NE(m_manager, nullptr);
}

ComponentPtr<ICompanionManager> CompanionFixture::NewManager() const {
    return Create<ICompanionManager>(m_library.Factory(kCompanionFactoryName), IID_ICompanionManager,
                                     kCompanionManagerVersion);
}

bool CompanionFixture::SaveWrites() {
    // Any earlier file has to go first, or its presence would pass for a write by this Save.
    std::filesystem::remove(m_folder.Path() / kDataFile);
    EXPECT_TRUE(m_manager->Save());
    return DataFileExists();
}

bool CompanionFixture::DataFileExists() const { return std::filesystem::exists(m_folder.Path() / kDataFile); }

std::string CompanionFixture::DataFileBytes() const { return testsupport::ReadFile(m_folder / kDataFile); }

void CompanionFixture::WriteDataFile(std::string_view bytes) const {
    testsupport::WriteFile(m_folder / kDataFile, bytes);
}

}  // namespace component_test
