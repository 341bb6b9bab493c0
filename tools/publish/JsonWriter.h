#pragma once
// Writes one JSON document (RFC 8259) to a stream, on one line: objects, arrays, strings,
// numbers, booleans and null, with the commas between them. Text that is not valid UTF-8 (a
// path given on the command line may be anything) is written with U+FFFD in place of the bad
// bytes, so the document always parses.
#include <cstdint>
#include <ostream>
#include <string_view>
#include <vector>

namespace publish {

class JsonWriter {
public:
    explicit JsonWriter(std::ostream& out) : m_out(out) {}

    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    JsonWriter& Key(std::string_view name);  // inside an object, before each value
    JsonWriter& String(std::string_view text);
    JsonWriter& Number(std::uint64_t value);
    JsonWriter& Bool(bool value);
    JsonWriter& Null();

private:
    void BeforeValue();
    void Quoted(std::string_view text);

    std::ostream& m_out;
    std::vector<bool> m_hasMembers;  // per open object or array
    bool m_afterKey = false;
};

}  // namespace publish
