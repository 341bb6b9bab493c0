/*
 * Writes JSON straight to the stream and remembers only what it needs to place commas: one flag
 * per open object or array, and whether a key was just written. BeforeValue consults both ahead of
 * each key, value and opening bracket. Nesting is not checked, so callers must pair each Begin
 * with its End and write a Key before each value in an object.
 */
#include "tools/publish/JsonWriter.h"

#include <cstdio>

#include "platform/text/Text.h"

namespace publish {

JsonWriter& JsonWriter::BeginObject() {
    // Has to run before the push: the comma belongs to the enclosing container, whose flag is
    // still the last one.
    BeforeValue();
    m_out << '{';
    m_hasMembers.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::EndObject() {
    m_out << '}';
    m_hasMembers.pop_back();
    return *this;
}

JsonWriter& JsonWriter::BeginArray() {
    BeforeValue();
    m_out << '[';
    m_hasMembers.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::EndArray() {
    m_out << ']';
    m_hasMembers.pop_back();
    return *this;
}

JsonWriter& JsonWriter::Key(std::string_view name) {
    BeforeValue();
    Quoted(name);
    m_out << ':';
    m_afterKey = true;
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view text) {
    BeforeValue();
    Quoted(text);
    return *this;
}

JsonWriter& JsonWriter::Number(std::uint64_t value) {
    BeforeValue();
    m_out << value;
    return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
    BeforeValue();
    m_out << (value ? "true" : "false");
    return *this;
}

JsonWriter& JsonWriter::Null() {
    BeforeValue();
    m_out << "null";
    return *this;
}

// A value right after its key takes no comma; any other member or element after the first does.
void JsonWriter::BeforeValue() {
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_hasMembers.empty()) return;
    // For {"a":1,"b":2} the key "a" finds false and sets it, the 1 returns early above, and the
    // key "b" finds true and writes the comma.
    if (m_hasMembers.back()) m_out << ',';
    m_hasMembers.back() = true;
}

void JsonWriter::Quoted(std::string_view text) {
    m_out << '"';
    for (const char32_t c : text::Utf8ToUtf32(text)) {
        if (c == '"' || c == '\\') {
            m_out << '\\' << static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            m_out << escape;
        } else {
            m_out << text::Utf32ToUtf8(std::u32string_view(&c, 1));
        }
    }
    m_out << '"';
}

}  // namespace publish
