// The object protocol as a host sees it: which (id, version) pairs each factory and each
// live object accept, what Query returns, and that objects release cleanly.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

#include "ComponentApi/ICompanionManager.h"
#include "ComponentApi/ITessamontManager.h"
#include "ComponentApi/InterfaceIds.h"
#include "ComponentLibrary.h"

namespace component_test {
namespace {

// What a test needs to load one library and create its manager with an id and version that are
// accepted.
struct LibraryInfo {
    const char* fileName;
    const char* factoryName;
    const InterfaceId* managerId;
    uint32_t managerVersion;
};
const LibraryInfo kTessamont{kTessamontLibrary, kTessamontFactoryName, &IID_ITessamontManager, 0x01010000};
const LibraryInfo kCompanion{kCompanionLibrary, kCompanionFactoryName, &IID_ICompanionManager, 0x01020100};

// IID_IComponent with its last byte changed: ids are compared in full.
constexpr InterfaceId kNearlyComponent{0x92D87E91, 0x5A5B, 0x4A45, {0x8C, 0xFD, 0x38, 0x2F, 0xE6, 0xB3, 0x2B, 0x0C}};

// One (id, version) pair and whether it must be accepted. The same pair is tried on the factory
// and on a live object of that library.
struct ProtocolCase {
    const char* label;
    const LibraryInfo* library;
    const InterfaceId* iid;
    uint32_t version;
    bool accepted;
};

// Lets a failing test print the label instead of the raw bytes of the case.
std::ostream& operator<<(std::ostream& out, const ProtocolCase& c) { return out << c.label; }

// The cases treat a version as four bytes. The first two must match, the third may be 0 or 1, and
// the last is ignored. For the Tessamont manager 0x01010137 passes, since its third byte is 1,
// while 0x01010200 fails with a 2 there. The Companion manager wants 2 as its second byte, but
// IID_IComponent wants 1 there in both libraries.
const ProtocolCase kCases[] = {
    {"tess_manager_1_1_0_0", &kTessamont, &IID_ITessamontManager, 0x01010000, true},
    {"tess_manager_low_byte_ff", &kTessamont, &IID_ITessamontManager, 0x010100FF, true},
    {"tess_manager_revision_1", &kTessamont, &IID_ITessamontManager, 0x01010137, true},
    {"tess_manager_revision_2", &kTessamont, &IID_ITessamontManager, 0x01010200, false},
    {"tess_manager_number_2", &kTessamont, &IID_ITessamontManager, 0x01020000, false},
    {"tess_manager_number_0", &kTessamont, &IID_ITessamontManager, 0x01000000, false},
    {"tess_manager_high_2", &kTessamont, &IID_ITessamontManager, 0x02010000, false},
    {"tess_manager_high_0", &kTessamont, &IID_ITessamontManager, 0x00010000, false},
    {"tess_component_1_1_1_ff", &kTessamont, &IID_IComponent, 0x010101FF, true},
    {"tess_component_1_1_0_0", &kTessamont, &IID_IComponent, 0x01010000, true},
    {"tess_component_number_2", &kTessamont, &IID_IComponent, 0x01020000, false},
    {"tess_sister_manager", &kTessamont, &IID_ICompanionManager, 0x01020100, false},
    {"tess_sister_manager_v1", &kTessamont, &IID_ICompanionManager, 0x01010000, false},
    {"tess_sink", &kTessamont, &IID_ICompanionSink, 0x01020100, false},
    {"tess_sink_v1", &kTessamont, &IID_ICompanionSink, 0x01010000, false},
    {"tess_nearly_component", &kTessamont, &kNearlyComponent, 0x01010000, false},
    {"comp_manager_1_2_1_0", &kCompanion, &IID_ICompanionManager, 0x01020100, true},
    {"comp_manager_1_2_0_ab", &kCompanion, &IID_ICompanionManager, 0x010200AB, true},
    {"comp_manager_number_1", &kCompanion, &IID_ICompanionManager, 0x01010000, false},
    {"comp_manager_revision_2", &kCompanion, &IID_ICompanionManager, 0x01020200, false},
    {"comp_manager_high_2", &kCompanion, &IID_ICompanionManager, 0x02020100, false},
    {"comp_component_1_1_0_0", &kCompanion, &IID_IComponent, 0x01010000, true},
    {"comp_component_1_1_1_ff", &kCompanion, &IID_IComponent, 0x010101FF, true},
    {"comp_component_number_2", &kCompanion, &IID_IComponent, 0x01020000, false},
    {"comp_sister_manager", &kCompanion, &IID_ITessamontManager, 0x01010000, false},
    {"comp_sink", &kCompanion, &IID_ICompanionSink, 0x01020100, false},
    {"comp_nearly_component", &kCompanion, &kNearlyComponent, 0x01010000, false},
};

// Loads the library anew for each case. GetParam() can already be used in the member initialiser
// because the framework sets the parameter before it builds the test object.
class ProtocolTest : public testing::TestWithParam<ProtocolCase> {
protected:
    void SetUp() override { ASSERT_TRUE(m_library.IsLoaded()) << m_library.Error(); }
    ComponentFactory Factory() const { return m_library.Factory(GetParam().library->factoryName); }
    ComponentLibrary m_library{GetParam().library->fileName};
};

// A refused call must leave nothing behind; the leak checker of the sanitizer build sees
// any object the factory failed to destroy.
TEST_P(ProtocolTest, FactoryAcceptsExactlyTheRulePairs) {
    const ProtocolCase& c = GetParam();
    // Create casts the factory's void pointer straight to IComponent, whichever id was asked for,
    // so the address returned must also be that of the IComponent part.
    ComponentPtr<IComponent> object = Create<IComponent>(Factory(), *c.iid, c.version);
    EXPECT_EQ(object != nullptr, c.accepted);
    if (object) {
        EXPECT_TRUE(object->IsValid());
    }
}

TEST_P(ProtocolTest, QueryOnLiveObjectFollowsTheSameRule) {
    const ProtocolCase& c = GetParam();
    const LibraryInfo& library = *c.library;
    // The object is created with the manager's own pair, so only the queries below depend on the
    // case.
    ComponentPtr<IComponent> object = Create<IComponent>(Factory(), *library.managerId, library.managerVersion);
    ASSERT_NE(object, nullptr);
    // An accepted query gives back the very address of the object, for the manager id as well as
    // for IID_IComponent. The result is not released separately; object remains the only owner.
    void* expected = c.accepted ? object.get() : nullptr;
    EXPECT_EQ(object->Query(c.iid, c.version), expected);
    EXPECT_EQ(object->Query(c.iid, c.version), expected) << "a second query answers the same";
    EXPECT_TRUE(object->IsValid()) << "a query changes nothing";
}

// The labels become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Pairs, ProtocolTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ProtocolCase>& info) { return info.param.label; });

class LibraryTest : public testing::TestWithParam<const LibraryInfo*> {};

TEST_P(LibraryTest, NullIdIsRefusedByFactoryAndQuery) {
    ComponentLibrary library(GetParam()->fileName);
    ASSERT_TRUE(library.IsLoaded()) << library.Error();
    ComponentFactory factory = library.Factory(GetParam()->factoryName);
    // Calls the factory directly, since Create takes the id by reference and cannot pass a null.
    EXPECT_EQ(factory(nullptr, GetParam()->managerVersion), nullptr);
    auto object = Create<IComponent>(factory, *GetParam()->managerId, GetParam()->managerVersion);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->Query(nullptr, GetParam()->managerVersion), nullptr);
}

// Keeps raw pointers because ComponentPtr would discard the result of Release, which is checked
// here.
TEST_P(LibraryTest, ObjectsAreIndependentAndReleaseReportsTrue) {
    ComponentLibrary library(GetParam()->fileName);
    ASSERT_TRUE(library.IsLoaded()) << library.Error();
    ComponentFactory factory = library.Factory(GetParam()->factoryName);
    IComponent* first = static_cast<IComponent*>(factory(GetParam()->managerId, GetParam()->managerVersion));
    IComponent* second = static_cast<IComponent*>(factory(GetParam()->managerId, GetParam()->managerVersion));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->Release());
    // Asked after the first object is gone, so state shared by the two and torn down with the
    // first would show.
    EXPECT_TRUE(second->IsValid());
    EXPECT_TRUE(second->Release());
}

TEST_P(LibraryTest, LoadsAndUnloadsRepeatedly) {
    // More than one round, so anything left over from an earlier load meets a later one. Within a
    // round, object is declared after library and is therefore destroyed first, while the code
    // behind its Release is still loaded.
    for (int round = 0; round < 3; ++round) {
        ComponentLibrary library(GetParam()->fileName);
        ASSERT_TRUE(library.IsLoaded()) << library.Error();
        auto object = Create<IComponent>(library.Factory(GetParam()->factoryName), *GetParam()->managerId,
                                         GetParam()->managerVersion);
        EXPECT_NE(object, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Libraries, LibraryTest, testing::Values(&kTessamont, &kCompanion),
                         [](const testing::TestParamInfo<const LibraryInfo*>& info) {
                             return info.param == &kTessamont ? "Tessamont" : "Companion";
                         });

// Hosts call by slot position, not by name: read the slots straight from the object's
// table at the positions the protocol fixes and check they are the operations expected.
template <class Result, class... Args>
Result CallSlot(void* object, int slot, Args... args) {
    using Slot = Result (*)(void*, Args...);
    // The first word of the object points to its table of virtual functions. Each entry is called
    // as a plain function with the object as first argument, which relies on the platform passing
    // a member function's object that way. Args are deduced from the call, so the arguments must
    // have exactly the parameter types of the operation; hence the uint32_t{77} and uint16_t{0} in
    // the tests below.
    Slot* table = *static_cast<Slot**>(object);
    return table[slot](object, args...);
}

// Each call is checked by an effect that only the expected operation would have on a list holding
// just user 77. The order matters: the add comes first because the later calls need its record,
// and the removal comes after the last use of stored.
TEST(SlotOrderTest, CompanionManagerSlotsSitWhereHostsCallThem) {
    ComponentLibrary library(kCompanion.fileName);
    ASSERT_TRUE(library.IsLoaded()) << library.Error();
    auto manager =
        Create<ICompanionManager>(library.Factory(kCompanion.factoryName), IID_ICompanionManager, 0x01020100);
    ASSERT_NE(manager, nullptr);
    CompanionRecord record{};
    record.UserId = 77;
    CompanionRecord* stored = CallSlot<CompanionRecord*>(manager.get(), 7, &record);  // AddOrUpdate
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(CallSlot<int32_t>(manager.get(), 5), 1);                               // GetCount
    EXPECT_EQ(CallSlot<CompanionRecord*>(manager.get(), 13, uint32_t{77}), stored);  // Find
    EXPECT_EQ(CallSlot<CompanionRecord*>(manager.get(), 12, uint16_t{0}), stored);   // GetAt
    EXPECT_EQ(CallSlot<CompanionRecord*>(manager.get(), 8, uint32_t{77}, "hi", uint16_t{3}), stored);
    EXPECT_STREQ(stored->ShortText, "hi");                         // SetShortText
    EXPECT_TRUE(CallSlot<bool>(manager.get(), 0));                 // IsValid
    EXPECT_TRUE(CallSlot<bool>(manager.get(), 11, uint32_t{77}));  // Remove
    // A query for IID_IComponent answers with the object's own address, so the result can be
    // compared with the manager pointer.
    EXPECT_EQ(CallSlot<void*>(manager.get(), 2, &IID_IComponent, uint32_t{0x01010000}), manager.get());
}

TEST(SlotOrderTest, TessamontManagerSlotsSitWhereHostsCallThem) {
    ComponentLibrary library(kTessamont.fileName);
    ASSERT_TRUE(library.IsLoaded()) << library.Error();
    auto manager =
        Create<ITessamontManager>(library.Factory(kTessamont.factoryName), IID_ITessamontManager, 0x01010000);
    ASSERT_NE(manager, nullptr);
    // The null has to be cast, or the slot would be called with a parameter of type nullptr_t. The
    // refused load leaves no levels, so the two lookups that follow answer with an empty name and
    // image 0.
    EXPECT_FALSE(CallSlot<bool>(manager.get(), 3, static_cast<const char*>(nullptr)));  // Load
    EXPECT_STREQ(CallSlot<const char*>(manager.get(), 4, int64_t{1}, int64_t{0}), "");  // GetLevelName
    EXPECT_EQ(CallSlot<int32_t>(manager.get(), 5, int64_t{1}, int64_t{0}), 0);          // GetLevelImage
    // Release through its slot ends the object; the owner must not release it again.
    EXPECT_TRUE(CallSlot<bool>(manager.release(), 1));
}

}  // namespace
}  // namespace component_test
