#pragma once
// Marks a function that calls slots of an object the host made. A host built by another
// compiler, or written in C, lays out only the table of slots, without the C++ type
// information in front of it, so the sanitizer's check of the object's dynamic type would
// refuse a perfectly valid call; the slot positions are the whole contract there.
#if defined(__clang__) || defined(__GNUC__)
#define QUILLARN_CALLS_FOREIGN_OBJECT __attribute__((no_sanitize("vptr")))
#else
#define QUILLARN_CALLS_FOREIGN_OBJECT
#endif
