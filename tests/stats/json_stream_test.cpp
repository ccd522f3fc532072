// The walk of a JSON object from a byte source: its members and the streamed array's elements in
// order, what it holds at a time, and the values it reads whole.
#include "stats/json_stream.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/memory_io.h"

namespace cycalc {
namespace {

// What a walk handed out, one line per member or element, and the most text it held meanwhile.
struct Seen {
    JsonStream* stream;
    std::vector<std::string> parts;
    std::size_t most_held = 0;
};

const char* kind_name(JsonKind kind) {
    switch (kind) {
        case JsonKind::null:
            return "null";
        case JsonKind::boolean:
            return "boolean";
        case JsonKind::number:
            return "number";
        case JsonKind::string:
            return "string";
        case JsonKind::array:
            return "array";
        case JsonKind::object:
            return "object";
    }
    return "?";
}

void seen_member(void* context, const std::string& key, const JsonValue& value) {
    auto& seen = *static_cast<Seen*>(context);
    std::string part = key + ":" + kind_name(value.kind);
    if (value.kind == JsonKind::array) part += "/" + std::to_string(value.items.size() + value.number_count);
    seen.parts.push_back(part);
    seen.most_held = std::max(seen.most_held, seen.stream->window.size());
}

void seen_element(void* context, const JsonValue& value) {
    auto& seen = *static_cast<Seen*>(context);
    const JsonValue* id = json_member(value, "id");
    seen.parts.push_back("element " + (id != nullptr ? std::string(id->number) : std::string("?")));
    seen.most_held = std::max(seen.most_held, seen.stream->window.size());
}

std::string walk(const std::string& text, Seen& seen, std::size_t piece) {
    testing::MemorySource source{text, piece};
    JsonStream stream;
    json_stream_init(stream, source.source(), SIZE_MAX);
    seen.stream = &stream;
    return json_stream_walk(stream, "rows", JsonObjectVisitor{seen_member, seen_element, &seen});
}

// A long array of rows is handed out a row at a time, and only about a row and a read are held,
// whatever the text's length; the members around it come whole, in order.
TEST(JsonStream, HandsOutTheRowsOneByOne) {
    std::string text = "{\"first\": [1, 2, 3], \"rows\": [";
    const std::string filler(1000, 'x');
    for (int i = 0; i < 2000; ++i)
        text += (i > 0 ? ", " : "") + std::string("{\"id\": ") + std::to_string(i) + ", \"pad\": \"" + filler + "\"}";
    text += "], \"rows\": [{\"id\": 7}], \"last\": {\"a\": null}}";
    for (const std::size_t piece : {std::size_t{100}, std::string::npos}) {
        Seen seen;
        ASSERT_EQ(walk(text, seen, piece), "");
        ASSERT_EQ(seen.parts.size(), 2u + 2000u + 2u);
        EXPECT_EQ(seen.parts[0], "first:array/3");
        EXPECT_EQ(seen.parts[1], "rows:array/0");
        for (int i = 0; i < 2000; ++i) EXPECT_EQ(seen.parts[2 + static_cast<std::size_t>(i)], "element " + std::to_string(i));
        EXPECT_EQ(seen.parts[2002], "rows:array/1");  // a later member of the same name comes whole
        EXPECT_EQ(seen.parts[2003], "last:object");
        EXPECT_LT(seen.most_held, std::size_t{3} << 16) << "the text is " << text.size() << " bytes";
    }
}

// What is read whole and handed out as one member: an array of numbers, any other value of the
// streamed name, and every value that is no object (nothing handed out then).
TEST(JsonStream, ReadsOtherValuesWhole) {
    const struct {
        const char* text;
        const char* parts;  // the parts handed out, joined by spaces
    } cases[] = {
        {"{\"rows\": [1, 2]}", "rows:array/2"},
        {"{\"rows\": \"none\"}", "rows:string"},
        {"{\"rows\": []}", "rows:array/0"},
        {"{\"rows\": [ {\"id\": 1} ] , \"x\": true}", "rows:array/0 element 1 x:boolean"},
        {"[{\"id\": 1}]", ""},
        {" {} ", ""},
    };
    for (const auto& c : cases) {
        Seen seen;
        EXPECT_EQ(walk(c.text, seen, 3), "") << c.text;
        std::string parts;
        for (const std::string& part : seen.parts) parts += (parts.empty() ? "" : " ") + part;
        EXPECT_EQ(parts, c.parts) << c.text;
    }
}

}  // namespace
}  // namespace cycalc
