/* A host written in C, as hosts built by other compilers are: it knows the component
   protocol only as tables of function pointers, and calls every slot by its position,
   obj->lpVtbl->Slot(obj, ...), with the layouts and ids copied from the protocol as a foreign
   host would copy them. Run with the two libraries' paths in a folder of its own (it writes
   theme.xml and Companion.DAT there). Exit code 0 when every check held. */
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "HostLibrary.h"

/* ---- The protocol as a C host declares it ------------------------------------------------ */

typedef struct {
    /* The parts take 4 + 2 + 2 + 8 = 16 bytes without padding, so two ids can be compared as plain
       memory. */
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
} HostInterfaceId;

static const HostInterfaceId kComponentId = {0x92D87E91, 0x5A5B, 0x4A45, {0x8C, 0xFD, 0x38, 0x2F, 0xE6, 0xB3, 0x2B, 0x0B}};
static const HostInterfaceId kTessamontId = {0x850E5617, 0x4EAB, 0x4F2E, {0xAE, 0x11, 0xEF, 0xA3, 0x22, 0x65, 0xE0, 0xC2}};
static const HostInterfaceId kCompanionId = {0x7BEF6DEB, 0x5915, 0x4021, {0xA1, 0x4F, 0xA9, 0xA3, 0xEC, 0xAD, 0x74, 0xF3}};
static const HostInterfaceId kSinkId = {0x40BBCCDA, 0x6217, 0x4AED, {0xA8, 0x98, 0x4C, 0x04, 0x77, 0x96, 0x7D, 0x81}};

typedef struct {
    /* The fields up to HostBytes fill 4 + 2 + 6 = 12 bytes, so LongText starts at 12 and ShortText
       at 140. Order and sizes must stay as they are, because the component reads and writes the
       same memory. */
    uint32_t UserId;
    uint16_t Code;
    uint8_t HostBytes[6];
    char LongText[128];
    char ShortText[32];
} HostCompanionRecord;
/* 12 + 128 + 32 = 172. Padding added by a compiler stops the build here instead of shifting fields
   at run time. */
_Static_assert(sizeof(HostCompanionRecord) == 172, "the record is 172 bytes");

typedef struct TessamontManager TessamontManager;
typedef struct {
    /* The position of an entry is the contract: a moved or missing entry would make the host call
       a different function, and the compiler could not tell if the signatures match. */
    bool (*IsValid)(TessamontManager* self);                                       /* 0 */
    bool (*Release)(TessamontManager* self);                                       /* 1 */
    void* (*Query)(TessamontManager* self, const HostInterfaceId* iid, uint32_t v); /* 2 */
    bool (*Load)(TessamontManager* self, const char* path);                        /* 3 */
    const char* (*GetLevelName)(TessamontManager* self, int64_t score, int64_t reserved); /* 4 */
    int32_t (*GetLevelImage)(TessamontManager* self, int64_t score, int64_t reserved);    /* 5 */
} TessamontManagerVtbl;
/* The host sees only the table pointer at the start of the object. It gets the object from the
   factory and gives it back through Release. */
struct TessamontManager {
    const TessamontManagerVtbl* lpVtbl;
};
/* The last slot lies at five pointers only if exactly five entries come before it. */
_Static_assert(offsetof(TessamontManagerVtbl, GetLevelImage) == 5 * sizeof(void*), "slot 5");

/* Declared ahead because the table's functions take pointers to the objects and the objects point
   to their tables. */
typedef struct CompanionManager CompanionManager;
typedef struct CompanionSink CompanionSink;
typedef struct {
    bool (*IsValid)(CompanionManager* self);                                        /* 0 */
    bool (*Release)(CompanionManager* self);                                        /* 1 */
    void* (*Query)(CompanionManager* self, const HostInterfaceId* iid, uint32_t v);  /* 2 */
    bool (*Load)(CompanionManager* self);                                           /* 3 */
    bool (*Save)(CompanionManager* self);                                           /* 4 */
    int32_t (*GetCount)(CompanionManager* self);                                    /* 5 */
    bool (*SetSink)(CompanionManager* self, CompanionSink* host);                   /* 6 */
    /* The record passed in belongs to the caller; the pointer returned leads to the component's
       stored copy. */
    HostCompanionRecord* (*AddOrUpdate)(CompanionManager* self, HostCompanionRecord* record); /* 7 */
    HostCompanionRecord* (*SetShortText)(CompanionManager* self, uint32_t userId, const char* text,
                                         uint16_t code);                            /* 8 */
    HostCompanionRecord* (*SetLongText)(CompanionManager* self, uint32_t userId, const char* text); /* 9 */
    HostCompanionRecord* (*Update)(CompanionManager* self, HostCompanionRecord* record);       /* 10 */
    bool (*Remove)(CompanionManager* self, uint32_t userId);                        /* 11 */
    HostCompanionRecord* (*GetAt)(CompanionManager* self, uint16_t index);          /* 12 */
    HostCompanionRecord* (*Find)(CompanionManager* self, uint32_t userId);          /* 13 */
} CompanionManagerVtbl;
struct CompanionManager {
    const CompanionManagerVtbl* lpVtbl;
};
_Static_assert(offsetof(CompanionManagerVtbl, Find) == 13 * sizeof(void*), "slot 13");

/* The host's own object, called back by the component through the same kind of table. */
typedef struct {
    /* Here the component is the caller, so this order must match the slots it calls, just as in
       the tables above. */
    bool (*IsValid)(CompanionSink* self);
    bool (*Release)(CompanionSink* self);
    void* (*Query)(CompanionSink* self, const HostInterfaceId* iid, uint32_t v);
    bool (*OnAdded)(CompanionSink* self, HostCompanionRecord* record);
    bool (*OnChanged)(CompanionSink* self, HostCompanionRecord* record);
    bool (*OnRemoved)(CompanionSink* self, HostCompanionRecord* record);
} CompanionSinkVtbl;
/* The table pointer must come first, because the component finds the functions through the start
   of the object. The fields after it are the host's own. */
struct CompanionSink {
    const CompanionSinkVtbl* lpVtbl;
    int added, changed, removed, queried;
    /* Kept only to compare addresses; it is never read through, since a removed record may no
       longer be there. */
    HostCompanionRecord* lastRecord;
    uint32_t lastRemovedId; /* read during the call: the record is already zeroed then */
};

/* ---- Checks --------------------------------------------------------------------------------- */

static int g_failures = 0;

/* Counts a failure and goes on, so one run reports every failed check. The condition is evaluated
   once, which matters because many checks call functions that change state. The do/while form
   makes the macro a single statement. */
#define CHECK(condition)                                                           \
    do {                                                                           \
        if (!(condition)) {                                                        \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            ++g_failures;                                                          \
        }                                                                          \
    } while (0)

static bool SameId(const HostInterfaceId* a, const HostInterfaceId* b) { return memcmp(a, b, sizeof(*a)) == 0; }

static bool SinkIsValid(CompanionSink* self) { return self != NULL; }
static bool SinkRelease(CompanionSink* self) { return self != NULL; }
/* Counts the question before deciding, so refused ones count too. Only the sink id together with
   the expected version gets the object back. */
static void* SinkQuery(CompanionSink* self, const HostInterfaceId* iid, uint32_t version) {
    ++self->queried;
    return iid != NULL && SameId(iid, &kSinkId) && version == 0x01020100 ? self : NULL;
}
static bool SinkOnAdded(CompanionSink* self, HostCompanionRecord* record) {
    ++self->added;
    self->lastRecord = record;
    return true;
}
static bool SinkOnChanged(CompanionSink* self, HostCompanionRecord* record) {
    ++self->changed;
    self->lastRecord = record;
    return true;
}
/* Copies the id while the call is running, because the record need not stay readable after it. */
static bool SinkOnRemoved(CompanionSink* self, HostCompanionRecord* record) {
    ++self->removed;
    self->lastRecord = record;
    self->lastRemovedId = record->UserId;
    return true;
}
static const CompanionSinkVtbl kSinkVtbl = {SinkIsValid, SinkRelease, SinkQuery, SinkOnAdded, SinkOnChanged,
                                           SinkOnRemoved};

/* The file is closed even when writing failed. The result of fclose counts as well, because
   buffered text may reach the disk only then. */
static bool WriteTextFile(const char* name, const char* text) {
    FILE* file = fopen(name, "wb");
    if (file == NULL) return false;
    const bool written = fputs(text, file) >= 0;
    return fclose(file) == 0 && written;
}

/* A missing file gives -1, which no expected size can equal. */
static long FileSize(const char* name) {
    FILE* file = fopen(name, "rb");
    if (file == NULL) return -1;
    fseek(file, 0, SEEK_END);
    const long size = ftell(file);
    fclose(file);
    return size;
}

/* Hands the library back through *library so that main can unload it after the checks. A NULL
   result means that the library or the factory name was not found, and the message says which. */
static HostFactory OpenFactory(const char* path, const char* name, void** library) {
    *library = HostLoadLibrary(path);
    if (*library == NULL) {
        fprintf(stderr, "cannot load %s\n", path);
        return NULL;
    }
    HostFactory factory = HostFindFactory(*library, name);
    if (factory == NULL) fprintf(stderr, "%s has no %s\n", path, name);
    return factory;
}

/* ---- The level table ------------------------------------------------------------------------ */

static void CheckTessamont(HostFactory factory) {
    /* The factory must match both parts: first the right id comes with another version, then the
       id and version of the other component. */
    CHECK(factory(&kTessamontId, 0x02010000) == NULL);
    CHECK(factory(&kCompanionId, 0x01020100) == NULL);
    TessamontManager* manager = (TessamontManager*)factory(&kTessamontId, 0x01010000);
    CHECK(manager != NULL);
    /* CHECK only counts a failure, so the function has to leave here before it calls through a
       null pointer. */
    if (manager == NULL) return;

    CHECK(manager->lpVtbl->IsValid(manager));
    /* The general id and the component's own id both lead back to the same address; the sink id
       leads to nothing. */
    CHECK(manager->lpVtbl->Query(manager, &kComponentId, 0x01010000) == manager);
    CHECK(manager->lpVtbl->Query(manager, &kTessamontId, 0x01010000) == manager);
    CHECK(manager->lpVtbl->Query(manager, &kSinkId, 0x01020100) == NULL);

    /* A path without a file must make Load return false and leave the object usable, since the
       same object loads the real file next. */
    CHECK(!manager->lpVtbl->Load(manager, "absent-theme.xml"));
    /* The second bound, 5000000000, is above 2^32, so a score or bound cut to 32 bits would change
       the answers below. */
    CHECK(WriteTextFile("theme.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<theme><tessamont>"
                                     "<levelitem score=\"100\" image=\"7\">Novice</levelitem>"
                                     "<levelitem score=\"5000000000\" image=\"9\">Adept</levelitem>"
                                     "</tessamont></theme>\n"));
    CHECK(manager->lpVtbl->Load(manager, "theme.xml"));
    /* Scores wider than 32 bits and a nonzero second argument check that both 64-bit
       arguments arrive in their own places. */
    CHECK(strcmp(manager->lpVtbl->GetLevelName(manager, 100, 0), "Novice") == 0);
    /* 101 is one past the first bound and falls to the second row. The -1 sets all 64 bits of the
       other argument, which must not affect the result. */
    CHECK(strcmp(manager->lpVtbl->GetLevelName(manager, 101, -1), "Adept") == 0);
    CHECK(strcmp(manager->lpVtbl->GetLevelName(manager, 5000000001LL, 0), "") == 0);
    CHECK(manager->lpVtbl->GetLevelImage(manager, -5, 0) == 7);
    /* One below the second bound still gives image 9, and one above it, on the next line, gives 0
       because no row is left. */
    CHECK(manager->lpVtbl->GetLevelImage(manager, 4999999999LL, 12345) == 9);
    CHECK(manager->lpVtbl->GetLevelImage(manager, 5000000001LL, 0) == 0);

    /* The destroying slot frees the object: the leak checker of the sanitizer build would
       report it otherwise, and a second free would be caught as well. */
    CHECK(manager->lpVtbl->Release(manager));
    remove("theme.xml");
}

/* ---- The companion list --------------------------------------------------------------------- */

static HostCompanionRecord MakeRecord(uint32_t userId, const char* longText) {
    /* Clearing the record first ends LongText with a zero, since strncpy fills at most 127 of its
       128 bytes, and gives every byte a known value for the memcmp after adding. HostBytes gets A0
       to A5, so lost or shifted bytes would show. */
    HostCompanionRecord record;
    memset(&record, 0, sizeof(record));
    record.UserId = userId;
    for (int i = 0; i < 6; ++i) record.HostBytes[i] = (uint8_t)(0xA0 + i);
    strncpy(record.LongText, longText, sizeof(record.LongText) - 1);
    return record;
}

/* The steps build on each other: the sink is set before the first record so that its notice is
   counted, and the record is left in the list for the file check that follows. */
static void CheckCompanionEdits(CompanionManager* manager, CompanionSink* sink) {
    CHECK(!manager->lpVtbl->SetSink(manager, NULL));
    CHECK(manager->lpVtbl->SetSink(manager, sink));
    /* Setting the sink makes the component ask its Query once; the null attempt before it asked
       nothing. */
    CHECK(sink->queried == 1);

    HostCompanionRecord record = MakeRecord(0x12345678u, "first words");
    HostCompanionRecord* stored = manager->lpVtbl->AddOrUpdate(manager, &record);
    /* The component must store its own copy, because the caller's record is a local variable. */
    CHECK(stored != NULL && stored != &record);
    if (stored == NULL) return;
    /* The notice carries the address of the stored record, the same one AddOrUpdate returns. */
    CHECK(sink->added == 1 && sink->lastRecord == stored);
    CHECK(memcmp(stored, &record, sizeof(record)) == 0);
    CHECK(manager->lpVtbl->GetCount(manager) == 1);

    /* A 16-bit code after a pointer: each argument in its own register or slot. */
    CHECK(manager->lpVtbl->SetShortText(manager, 0x12345678u, "hello", 0xBEEF) == stored);
    CHECK(stored->Code == 0xBEEF && strcmp(stored->ShortText, "hello") == 0);
    /* A text for an unknown id is refused with NULL; no record is made for it. */
    CHECK(manager->lpVtbl->SetShortText(manager, 99, "nobody", 1) == NULL);
    CHECK(manager->lpVtbl->SetLongText(manager, 0x12345678u, "second words") == stored);
    CHECK(strcmp(stored->LongText, "second words") == 0);

    /* Edits a copy, so the new byte can reach the stored record only through Update. */
    HostCompanionRecord changed = *stored;
    changed.HostBytes[0] = 0x55;
    CHECK(manager->lpVtbl->Update(manager, &changed) == stored);
    /* Three edits have succeeded by now, the two text setters and Update, yet OnChanged has been
       called once in all. */
    CHECK(sink->changed == 1 && stored->HostBytes[0] == 0x55);

    /* Positions start at 0, so with one record position 1 is already past the end and gives NULL. */
    CHECK(manager->lpVtbl->GetAt(manager, 0) == stored);
    CHECK(manager->lpVtbl->GetAt(manager, 1) == NULL);
    CHECK(manager->lpVtbl->Find(manager, 0x12345678u) == stored);
    CHECK(manager->lpVtbl->Find(manager, 0x12345679u) == NULL);
}

/* A second manager from the same factory reads what the first one saved, while the first still
   exists. Load takes no path, so both depend on the same current folder. The edited code, text and
   host byte must all come back. */
static void CheckCompanionFile(HostFactory factory) {
    CompanionManager* reader = (CompanionManager*)factory(&kCompanionId, 0x01020100);
    CHECK(reader != NULL);
    if (reader == NULL) return;
    CHECK(reader->lpVtbl->Load(reader));
    CHECK(reader->lpVtbl->GetCount(reader) == 1);
    HostCompanionRecord* found = reader->lpVtbl->Find(reader, 0x12345678u);
    CHECK(found != NULL && found->Code == 0xBEEF && strcmp(found->LongText, "second words") == 0 &&
          found->HostBytes[0] == 0x55);
    CHECK(reader->lpVtbl->Release(reader));
}

static void CheckCompanion(HostFactory factory) {
    /* A file left by an earlier run would make the first Load find records where the checks expect
       none. */
    remove("Companion.DAT");
    /* The level table accepts this version number, but the companion list must refuse it. */
    CHECK(factory(&kCompanionId, 0x01010000) == NULL);
    CompanionManager* manager = (CompanionManager*)factory(&kCompanionId, 0x01020100);
    CHECK(manager != NULL);
    if (manager == NULL) return;
    /* The component keeps a pointer to this local object, so the manager is released before the
       function returns. */
    CompanionSink sink = {&kSinkVtbl, 0, 0, 0, 0, NULL, 0};

    CHECK(manager->lpVtbl->IsValid(manager));
    CHECK(manager->lpVtbl->Query(manager, &kComponentId, 0x01010000) == manager);
    CHECK(manager->lpVtbl->Query(manager, &kTessamontId, 0x01010000) == NULL);
    CHECK(manager->lpVtbl->Load(manager)); /* no file yet: an empty list stands */
    CHECK(manager->lpVtbl->GetCount(manager) == 0);

    CheckCompanionEdits(manager, &sink);
    CHECK(manager->lpVtbl->Save(manager));
    /* One record of 172 bytes and 8 bytes besides it: 180 in all. */
    CHECK(FileSize("Companion.DAT") == 8 + 172);
    CheckCompanionFile(factory);

    /* The address is taken before the removal so it can be compared with the one in the notice; it
       is not read through afterwards. */
    HostCompanionRecord* stored = manager->lpVtbl->Find(manager, 0x12345678u);
    CHECK(manager->lpVtbl->Remove(manager, 0x12345678u));
    /* The id seen during the notice is 0, not 0x12345678, so a host that needs the id must know it
       from elsewhere, such as the address. */
    CHECK(sink.removed == 1 && sink.lastRecord == stored && sink.lastRemovedId == 0);
    /* A second removal of the same id finds nothing and returns false. */
    CHECK(!manager->lpVtbl->Remove(manager, 0x12345678u));
    CHECK(manager->lpVtbl->GetCount(manager) == 0);
    CHECK(manager->lpVtbl->Release(manager));
    remove("Companion.DAT");
}

int main(int argc, char** argv) {
    /* Wrong usage ends with 2, so a caller can tell it from a failed load or check, which ends
       with 1. */
    if (argc != 3) {
        fprintf(stderr, "usage: %s <Tessamont library> <Companion library>\n", argv[0]);
        return 2;
    }
    void* tessamont = NULL;
    void* companion = NULL;
    /* Both libraries are opened before either result is tested, so one run reports problems with
       both. */
    HostFactory createTessamont = OpenFactory(argv[1], "CreateTessamontManager", &tessamont);
    HostFactory createCompanion = OpenFactory(argv[2], "CreateCompanionManager", &companion);
    if (createTessamont == NULL || createCompanion == NULL) return 1;
    CheckTessamont(createTessamont);
    CheckCompanion(createCompanion);
    /* The managers have been released by now; their functions live in these libraries and could
       not be called after unloading. */
    HostUnloadLibrary(companion);
    HostUnloadLibrary(tessamont);
    if (g_failures != 0) fprintf(stderr, "%d checks failed\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}
