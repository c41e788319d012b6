// The call-script parser: what it accepts, the bytes it builds, and where it says a script is
// malformed (line, column, what was expected).
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/script.h"
#include "pc98gfx/entries.h"

namespace pc98::host {
namespace {

using namespace std::string_literals;

// Feeds script text to the parser and inspects the Script it fills: calls carry entry, line and
// argument count, their arguments lie in one shared word vector, and literals are reached through
// spans. Accepted text mostly goes through parse_ok, which reports a refusal but still returns the
// Script, so tests check the number of calls before indexing them. Refused text goes to
// parse_script directly and is judged by the position and message in ParseError. Several later
// tests read the same text in two ways and require the same outcome, which ties the parser's
// quicker paths to its full one.
Script parse_ok(const std::string& text) {
    Script s;
    ParseError err;
    EXPECT_TRUE(parse_script(text, s, err)) << format_error("t", err);
    return s;
}

// For a literal, the argument's value is an index into spans, and the span leads to the stored
// bytes. arg counts from 0 in call order and must name a literal, because an integer argument
// would be used as an index just the same. The braces build the vector from a pointer range, since
// pointers cannot be elements of a byte list.
std::vector<uint8_t> literal_bytes(const Script& s, size_t call, unsigned arg) {
    const DataSpan& span = s.spans[s.arg(s.calls[call], arg)];
    return {s.bytes(span), s.bytes(span) + span.size};
}

// One refused script and where the fault must be reported. text and message are bare pointers, so
// the strings behind them have to outlive the test run.
struct Malformed {
    const char* text;
    // Both count from 1, and a tab is one column: in "\tset_zoom 65536" the number starts at
    // column 11.
    uint32_t line, column;
    const char* message; // a part of the message
};

// GoogleTest finds this by argument-dependent lookup and prints the script text for a failing row
// instead of the raw bytes of the struct.
void PrintTo(const Malformed& m, std::ostream* os) {
    *os << m.text;
}

class ParserRefuses : public ::testing::TestWithParam<Malformed> {};

// The message is matched as a substring, so a row can pin down just the part that matters to it,
// while line and column must match exactly.
TEST_P(ParserRefuses, NamesLineColumnAndWhatWasExpected) {
    const Malformed& m = GetParam();
    Script s;
    ParseError err;
    // Stops here when the text is accepted, because err would then describe no fault.
    ASSERT_FALSE(parse_script(m.text, s, err)) << m.text;
    EXPECT_EQ(err.line, m.line) << m.text;
    EXPECT_EQ(err.column, m.column) << m.text;
    EXPECT_NE(err.message.find(m.message), std::string::npos)
        << m.text << "\n  message: " << err.message;
}

// 256 characters are one more than a length byte can count. The table row keeps only a pointer to
// this text, hence a string at namespace scope and not a temporary.
const std::string kLongText = "text_pstr_abs p\"" + std::string(256, 'a') + "\" 1 2";

INSTANTIATE_TEST_SUITE_P(
    Table, ParserRefuses,
    ::testing::Values(
        // Entry names.
        Malformed{"foo 1 2", 1, 1, "unknown entry 'foo'"},
        Malformed{"   Line_abs 1 2 3 4", 1, 4, "unknown entry"},
        Malformed{"set_color 1\n\n# note\nset_colr 2", 4, 1, "unknown entry 'set_colr'"},
        // Near misses get the nearest name; bytes that are not printable are shown escaped.
        Malformed{"set_colr 2", 1, 1, "; did you mean set_color?"},
        Malformed{"SET_COLOR 2", 1, 1, "; did you mean set_color?"},
        Malformed{"fill_rcet 1 2 3 4", 1, 1, "; did you mean fill_rect?"},
        Malformed{"init_drvier 1", 1, 1, "; did you mean init_driver?"},
        Malformed{"foo\x1b[2J\x01\x7f\xc3\xa9 1", 1, 1, "'foo\\x1B[2J\\x01\\x7F\\xC3\\xA9'"},
        Malformed{"set_color \"\x1b]0;x\x07\"", 1, 11, "found a text literal"},
        Malformed{"line_abs 1 2 \x01 4", 1, 14, "found '\\x01'"},
        // A byte order mark is skipped; columns count from after it.
        Malformed{"\xEF\xBB\xBFline_abs 1 2 3", 1, 15, "missing argument"},
        Malformed{"get_color\n\xEF\xBB\xBFget_color", 2, 1,
                  "unknown entry '\\xEF\\xBB\\xBFget_color'"},
        // Argument counts: a missing one is reported just past the end of the line's text.
        Malformed{"line_abs 1 2 3", 1, 15, "missing argument: expected an integer for y2"},
        Malformed{"line_abs 1 2 3  ", 1, 17, "missing argument"},
        Malformed{"line_abs 1 2 3 # y2 forgotten", 1, 30, "missing argument"},
        Malformed{"line_abs 1 2 3\r\nget_color", 1, 15, "missing argument"},
        Malformed{"line_abs 1 2 3 4 5", 1, 18, "too many arguments"},
        Malformed{"close_display 0", 1, 15, "close_display takes no arguments"},
        Malformed{"init_driver", 1, 12, "expected an integer for TAG"},
        Malformed{"init_driver 1 2 3", 1, 17, "too many arguments"},
        // Integers.
        Malformed{"line_abs 1 2 x 4", 1, 14, "expected an integer"},
        Malformed{"set_color 0x", 1, 11, "expected an integer"},
        Malformed{"set_color 0xG1", 1, 11, "expected an integer"},
        Malformed{"set_color --1", 1, 11, "expected an integer"},
        Malformed{"set_color 12x", 1, 11, "expected an integer"},
        Malformed{"set_color +1", 1, 11, "expected an integer"},
        Malformed{"\tset_zoom 65536", 1, 11, "out of range: expected -32768..65535"},
        Malformed{"set_zoom -32769", 1, 10, "out of range"},
        Malformed{"set_zoom 0x10000", 1, 10, "out of range"},
        Malformed{"set_zoom -0x8001", 1, 10, "out of range"},
        Malformed{"set_zoom 99999999999999999999", 1, 10, "out of range"},
        // Kinds of argument.
        Malformed{"set_color @", 1, 11, "expected an integer for colour, found @"},
        Malformed{"set_color \"a\"", 1, 11, "found a text literal"},
        Malformed{"plot_points 2 5", 1, 15, "expected a data literal for points"},
        Malformed{"plot_points 2 @", 1, 15, "expected a data literal"},
        Malformed{"open_display 1 2 @", 1, 14, "expected @ for work_segment"},
        Malformed{"open_display @x 2 @", 1, 14, "expected @"},
        Malformed{"capture_band 0 1 [0 0 0]", 1, 18, "expected @ for band"},
        Malformed{"init_driver \"x\"", 1, 13, "expected an integer for TAG"},
        // Text literals: faults inside a literal are reported at its first character, an
        // unterminated one just past the end of the line.
        Malformed{"text_cstr_abs 5 \"abc 1 2", 1, 25, "unterminated text literal"},
        Malformed{"text_cstr_abs 5 \"abc\\\" 1 2", 1, 27, "unterminated"},
        Malformed{"text_cstr_abs 5 \"abc\\", 1, 22, "unterminated"},
        Malformed{"text_pstr_abs p\"ab # 1 2", 1, 25, "unterminated length-prefixed"},
        Malformed{"text_cstr_abs 5 \"a\\qb\" 1 2", 1, 17, "unknown escape '\\q'"},
        Malformed{"text_cstr_abs 5 \"a\\x4\" 1 2", 1, 17, "two hexadecimal digits"},
        Malformed{"text_pstr_abs p\"\\xZ0\" 1 2", 1, 15, "two hexadecimal digits"},
        Malformed{kLongText.c_str(), 1, 15, "expected at most 255"},
        Malformed{"text_cstr_abs 5 \"ab\"x 1 2", 1, 21, "expected a blank after the literal"},
        // Byte and word literals: a bad item is reported at the item.
        Malformed{"put_bitmap {1G} 1 1 0 0 0 0 0", 1, 13, "expected a hexadecimal byte"},
        Malformed{"put_bitmap {41 100} 1 1 0 0 0 0 0", 1, 16, "expected a hexadecimal byte"},
        Malformed{"put_bitmap {0x} 1 1 0 0 0 0 0", 1, 13, "expected a hexadecimal byte"},
        Malformed{"put_bitmap {41 42 1 1 0 0 0 0 0", 1, 32, "unterminated byte literal"},
        Malformed{"plot_points 2 [1 2 x]", 1, 20, "expected an integer"},
        Malformed{"plot_points 2 [1 2 70000]", 1, 20, "out of range"},
        Malformed{"plot_points 2 [1 2", 1, 19, "unterminated word literal"},
        Malformed{"plot_points 2 [1 2 # 3]", 1, 24, "unterminated word literal"},
        Malformed{"plot_points 2 [1 2]3", 1, 20, "expected a blank after the literal"}));

// Negative values wrap to 16 bits: -12 becomes 65536 - 12 = 65524, or 0xFFF4, and -32768 becomes
// 0x8000. That is why -32768 and 65535 can both be accepted although they do not fit one signed or
// unsigned range. The last line also shows that a comment may follow an integer without a blank.
TEST(Parser, IntegersAreWordsModulo65536) {
    Script s = parse_ok("set_clip_window -12 639 0xA55A -0x10\n"
                        "set_clip_window -32768 65535 0XffFF -0\n"
                        "set_clip_window 007 0x0 -1 0x8000#comment right after\n");
    ASSERT_EQ(s.calls.size(), 3u);
    // Each call's block from its last argument up.
    const std::vector<uint16_t> expect = {0xFFF0, 0xA55A, 639,    0xFFF4, 0, 0xFFFF,
                                          0xFFFF, 0x8000, 0x8000, 0xFFFF, 0, 7};
    // The three calls share one vector, four words each in call order, so the 12 words also show
    // that nothing lies between the blocks.
    EXPECT_EQ(s.words, expect);
    EXPECT_EQ(s.calls[2].line, 3u);
    EXPECT_EQ(s.calls[2].arg_count, 4);
}

// A plain literal gets a terminating NUL and a p literal a length byte in front with no NUL. Hence
// "" and p"" both become a single 0 byte, for different reasons.
TEST(Parser, TextLiteralsWithEscapesAndHashes) {
    Script s = parse_ok("text_cstr_abs 9 \"A\\\\\\\"\\n\\r\\t\\0\\x7f\\xA0# not a comment\" 1 2\n"
                        "text_pstr_abs p\"ab\" 1 2 # a comment\n"
                        "text_pstr_abs p\"\" 1 2\n"
                        "text_cstr_abs 0 \"\" 1 2\n");
    ASSERT_EQ(s.calls.size(), 4u);
    std::string c = "A\\\"\n\r\t";
    std::vector<uint8_t> expect(c.begin(), c.end());
    // The zero byte is pushed by hand because a NUL inside the C string above would have ended it.
    // The bytes after it show that an escaped \0 does not cut the literal short.
    expect.push_back(0);
    expect.push_back(0x7F);
    expect.push_back(0xA0);
    std::string tail = "# not a comment";
    expect.insert(expect.end(), tail.begin(), tail.end());
    expect.push_back(0); // the terminating NUL
    EXPECT_EQ(literal_bytes(s, 0, 1), expect);
    EXPECT_EQ(literal_bytes(s, 1, 0), (std::vector<uint8_t>{2, 'a', 'b'}));
    EXPECT_EQ(literal_bytes(s, 2, 0), (std::vector<uint8_t>{0}));
    EXPECT_EQ(literal_bytes(s, 3, 1), (std::vector<uint8_t>{0}));
    // The longest p literal allowed: 255 characters behind their length byte make 256 bytes.
    std::string p255 = "text_pstr_abs p\"" + std::string(255, 'z') + "\" 0 0";
    Script big = parse_ok(p255);
    EXPECT_EQ(literal_bytes(big, 0, 0).size(), 256u);
    EXPECT_EQ(literal_bytes(big, 0, 0)[0], 255);
}

// Items between braces are hexadecimal with or without 0x, and one digit is enough, so c is 0x0C.
// Items between brackets are integers stored low byte first: 50 gives 50, 0 and -32768 gives 0x00,
// 0x80. The parser does not hold the literal's size against the other arguments: plot_points 1
// with an empty list is accepted.
TEST(Parser, ByteAndWordLiterals) {
    Script s = parse_ok("put_bitmap {41 0x42 c 0XfF 00} 1 1 0 0 0 0 0\n"
                        "plot_points 3 [ 50 -1 0xFFFF -32768 ]\n"
                        "plot_points 1 []\n"
                        "put_bitmap {} 0 0 0 0 0 0 0\n");
    EXPECT_EQ(literal_bytes(s, 0, 0), (std::vector<uint8_t>{0x41, 0x42, 0x0C, 0xFF, 0x00}));
    EXPECT_EQ(literal_bytes(s, 1, 1),
              (std::vector<uint8_t>{50, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x80}));
    EXPECT_TRUE(literal_bytes(s, 2, 1).empty());
    EXPECT_TRUE(literal_bytes(s, 3, 0).empty());
}

TEST(Parser, CommentsBlankLinesAndInitDriver) {
    Script s = parse_ok("# a script\n\n   \t\ninit_driver 0xA55B\n  get_color   # trailing\n"
                        "init_driver 0 5\r\nopen_display @ 2 @\n");
    ASSERT_EQ(s.calls.size(), 4u);
    EXPECT_EQ(s.calls[0].entry, kInitDriver);
    EXPECT_EQ(s.calls[0].arg_count, 1);
    EXPECT_EQ(s.calls[0].line, 4u);
    EXPECT_EQ(s.calls[1].entry, 7);
    EXPECT_EQ(s.calls[2].arg_count, 2);
    EXPECT_EQ(s.calls[3].entry, 0);
    EXPECT_EQ(s.calls[3].line, 7u);
    // Empty text is a valid script with no calls, not an error.
    EXPECT_TRUE(parse_ok("").calls.empty());
}

// Each call's arguments lie in its block as the host stack holds them once pushed: the last
// argument lowest, a far pointer's offset word below its segment word (here a literal's span
// index and `@`'s 0), init_driver's TAG and COUNT as two words; read back in call order.
TEST(Parser, ArgumentBlocksLieAsThePushedArgumentsLie) {
    struct Case {
        const char* line;
        // Words from the lowest address up, so the last argument comes first.
        std::vector<uint16_t> block;
        // What arg returns for each position in call order; a literal or @ is one value here
        // though it fills two words of the block.
        std::vector<uint32_t> args;
    };
    // The rows are joined into one script, so span indexes run on across them: plot_points has
    // literal 0, text_cstr_abs 1 and put_bitmap 2. Adding, removing or moving a row with a literal
    // changes the numbers expected in the rows after it.
    const Case cases[] = {
        {"plot_points 2 [1 2 3 4]", {0, 0, 2}, {2, 0}},
        {"text_cstr_abs 9 \"A\" 1 -2", {0xFFFE, 1, 1, 0, 9}, {9, 1, 1, 0xFFFE}},
        {"capture_band 5 6 @", {0, 0, 6, 5}, {5, 6, 0}},
        {"put_bitmap {41} 1 2 3 4 5 6 7", {7, 6, 5, 4, 3, 2, 1, 2, 0}, {2, 1, 2, 3, 4, 5, 6, 7}},
        {"set_origin 3 -1", {0xFFFF, 3}, {3, 0xFFFF}},
        {"init_driver 0xA55B 16", {16, 0xA55B}, {0xA55B, 16}},
        {"init_driver 7", {7}, {7}},
        {"get_color", {}, {}},
    };
    std::string text;
    // The s suffix makes the newline a std::string; adding a plain literal to the const char
    // pointer would not compile.
    for (const Case& c : cases)
        text += c.line + "\n"s;
    const Script s = parse_ok(text);
    ASSERT_EQ(s.calls.size(), std::size(cases));
    // Running total of block sizes. Each block must begin where the one before ended, and the
    // check after the loop shows that no words are left over.
    uint32_t next = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].line);
        const Call& c = s.calls[i];
        EXPECT_EQ(c.first_word, next);
        next += c.words;
        ASSERT_EQ(c.arg_count, cases[i].args.size());
        EXPECT_EQ(std::vector<uint16_t>(s.block(c), s.block(c) + c.words), cases[i].block);
        for (unsigned k = 0; k < c.arg_count; ++k)
            EXPECT_EQ(s.arg(c, k), cases[i].args[k]) << k;
    }
    EXPECT_EQ(next, s.words.size());
}

// Every entry of the EntryTable is known by its name and takes exactly its listed arguments.
TEST(Parser, KnowsEveryEntryWithItsArguments) {
    // Builds a call from the table itself, one argument for each character of kinds: d takes a
    // literal, o takes @, anything else an integer. Quoted text is accepted for every d, so the
    // form of the literal is not tied to the entry.
    for (int i = 0; i < kEntryCount; ++i) {
        const EntryInfo& e = kEntryInfo[i];
        std::string line = e.name;
        for (const char* k = e.kinds; *k; ++k)
            line += *k == 'd' ? " \"x\"" : *k == 'o' ? " @" : " 1";
        Script s = parse_ok(line);
        ASSERT_EQ(s.calls.size(), 1u) << line;
        EXPECT_EQ(s.calls[0].entry, i) << line;
        EXPECT_EQ(s.calls[0].arg_count, std::strlen(e.kinds)) << line;
        Script bad;
        ParseError err;
        // One more argument than the table lists has to be refused.
        EXPECT_FALSE(parse_script(line + " 1", bad, err)) << line;
    }
}

// No suggestion for a name far from every entry; no raw control byte in any message.
TEST(Parser, MessagesAreSafeForATerminal) {
    Script s;
    ParseError err;
    ASSERT_FALSE(parse_script("zzzz 1", s, err));
    EXPECT_EQ(err.message.find("did you mean"), std::string::npos) << err.message;
    // The s suffix keeps the length of these texts, so those with \0 really hand a NUL to the
    // parser; as C strings they would end before it.
    for (const std::string& text :
         {"foo\x1b[31m 1"s, "line_abs 1 2 3 4\x1b[0m"s, "set_color 1\0"s, "set_color \0"s,
          "text_cstr_abs 1 \"a\\q\x1b\" 1 1"s, "plot_points 1 [1 \x9b]"s}) {
        ASSERT_FALSE(parse_script(text, s, err)) << text;
        // The file name holds an escape byte as well, so format_error must escape the name and not
        // just the message.
        const std::string shown = format_error("f\x1b.calls", err);
        // The cast matters where char is signed, as a byte such as 0x9B would otherwise compare as
        // negative. The last character is left out of the check.
        for (size_t i = 0; i + 1 < shown.size(); ++i)
            EXPECT_TRUE(uint8_t(shown[i]) >= 0x20 && uint8_t(shown[i]) < 0x7F) << shown;
    }
}

// The mark must not become part of the first name, and the carriage return must not become part of
// the argument 3.
TEST(Parser, ByteOrderMarkIsSkipped) {
    Script s = parse_ok("\xEF\xBB\xBFset_color 3\r\nget_color\n");
    ASSERT_EQ(s.calls.size(), 2u);
    EXPECT_EQ(s.calls[0].entry, 8);
}

// The one-pass reading of decimal integers and the full reading agree on every form, as an
// argument and inside a word list.
TEST(Parser, IntegersReadAlikeEverywhere) {
    struct Case {
        const char* token;
        // Accepted values are kept as words from 0 to 65535, so -1 is free as the marker; the
        // token "-1" itself is listed as 0xFFFF.
        int value; // -1: refused
    };
    const Case cases[] = {
        {"0", 0},           {"-0", 0},      {"007", 7},       {"65535", 65535},
        {"-32768", 0x8000}, {"-1", 0xFFFF}, {"12345", 12345}, {"0000065535", 65535},
        {"65536", -1},      {"-32769", -1}, {"99999", -1},    {"0x10", 16},
        {"-0x10", 0xFFF0},  {"1a", -1},     {"-", -1},        {"--1", -1},
        {"1-", -1},         {"+1", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        Script s;
        ParseError arg_err, list_err;
        const bool as_arg = parse_script(std::string("set_zoom ") + c.token, s, arg_err);
        // Read only after success, because a refused script may hold no call to index.
        const uint32_t arg = as_arg ? s.arg(s.calls[0], 0) : 0;
        Script l;
        const bool in_list =
            parse_script(std::string("plot_points 1 [") + c.token + "]", l, list_err);
        EXPECT_EQ(as_arg, c.value >= 0) << arg_err.message;
        EXPECT_EQ(in_list, c.value >= 0) << list_err.message;
        if (c.value < 0) {
            // The token starts right after its prefix: "set_zoom " is 9 characters and
            // "plot_points 1 [" is 15, hence columns 10 and 16. Apart from that shift both
            // refusals must carry the same message.
            EXPECT_EQ(arg_err.column, 10u);
            EXPECT_EQ(list_err.column, 16u);
            EXPECT_EQ(arg_err.message, list_err.message);
            continue;
        }
        EXPECT_EQ(arg, uint32_t(c.value));
        // Low byte first: 12345 is 0x3039 and is stored as 0x39, 0x30.
        const std::vector<uint8_t> word = {uint8_t(c.value), uint8_t(c.value >> 8)};
        if (in_list) {
            EXPECT_EQ(literal_bytes(l, 0, 1), word);
        }
    }
}

// A line of an entry whose arguments are all integers is read in one pass where it takes the
// common form; init_driver's line always takes the full parse. The same two arguments after
// either name (both 11 bytes) are accepted alike, with the same words, or refused at the same
// column.
TEST(Parser, IntegerLinesReadAsTheFullParseReadsThem) {
    // Besides plain pairs, the tails try tabs, vertical tabs and form feeds as blanks, a #
    // touching a number, leading zeros, range limits, a trailing carriage return and stray control
    // bytes, the spots where a shortcut could part from the full parse.
    const char* const tails[] = {
        " 1 2",       "\t-32768\v65535 ", "  00007 0 # c",   " 1 2#c",   " 1\t\t2\r",
        " -0 99999",  " 65536 1",         " 1 000000",       " 0 00000", " 1 -",
        " 1 2 3",     " 1 0x10",          " 1\f2\t#3",       " #1 2",    " 1 2x",
        " 1 2 # 3 4", " -32769 0",        " 12345 -12345",   " 1 \"a\"", " 1 @",
        " 1 2\x01",   " 1\x01 2",         " 65535 -32768\r", " 1 2#3 4", " 1 2 #"};
    for (const char* tail : tails) {
        SCOPED_TRACE(tail);
        Script common, full;
        ParseError common_err, full_err;
        // The leading blank brings set_origin to the length of init_driver, so every column in the
        // tail is the same on both sides and can be compared directly.
        const bool common_ok = parse_script(" set_origin"s + tail, common, common_err);
        const bool full_ok = parse_script("init_driver"s + tail, full, full_err);
        ASSERT_EQ(common_ok, full_ok) << common_err.message << " / " << full_err.message;
        // Compared for refused lines too, so both readings must leave the same words behind after
        // a fault.
        EXPECT_EQ(common.words, full.words);
        EXPECT_EQ(common_err.column, full_err.column)
            << common_err.message << " / " << full_err.message;
    }
}

// Fed in pieces of any size, the parser builds what one call over the whole text builds, and
// stops at the same fault.
TEST(Parser, PiecesOfAnySize) {
    const std::string good = "\xEF\xBB\xBFopen_display @ 1 @ # comment\r\n\n"
                             "text_cstr_abs 255 \"a b#c\" 10 20\nplot_points 2 [1 2 3 4]\n"
                             "put_bitmap 1 2 {0x41 42} 3 4 5\nget_color";
    const std::string bad = good + "\nline_abs 1 2 3\n";
    for (const std::string& text : {good, bad}) {
        Script whole;
        ParseError whole_err;
        const bool whole_ok = parse_script(text, whole, whole_err);
        // Goes from one byte at a time up to the whole text in one piece, so cuts fall inside the
        // byte order mark, names, literals and line ends.
        for (size_t piece = 1; piece <= text.size(); ++piece) {
            Script parts;
            // The parser writes into parts, so parts is declared first and is still there to
            // inspect after p is done.
            ScriptParser p(parts);
            for (size_t at = 0; at < text.size() && p.ok(); at += piece)
                p.feed(std::string_view(text).substr(at, piece));
            // finish completes the input once the last piece is fed, which matters for a last line
            // without a newline. It is skipped if feeding already failed.
            const bool ok = p.ok() && p.finish();
            ASSERT_EQ(ok, whole_ok) << piece;
            if (!ok) {
                EXPECT_EQ(p.error().line, whole_err.line) << piece;
                EXPECT_EQ(p.error().column, whole_err.column) << piece;
                continue;
            }
            ASSERT_EQ(parts.calls.size(), whole.calls.size()) << piece;
            for (size_t i = 0; i < whole.calls.size(); ++i) {
                EXPECT_EQ(parts.calls[i].entry, whole.calls[i].entry);
                EXPECT_EQ(parts.calls[i].line, whole.calls[i].line);
            }
            EXPECT_EQ(parts.words, whole.words) << piece;
            EXPECT_EQ(parts.data, whole.data) << piece;
        }
    }
}

// The limit counts the line without its ending: kMaxLineBytes blanks followed by \r\n pass, and
// one blank more is refused. Even a line with nothing but blanks is held to it.
TEST(Parser, LineLengthLimit) {
    Script s;
    ParseError err;
    EXPECT_TRUE(parse_script(std::string(kMaxLineBytes, ' ') + "\r\nget_color", s, err));
    ASSERT_FALSE(parse_script("get_color\n" + std::string(kMaxLineBytes + 1, ' '), s, err));
    EXPECT_EQ(err.line, 2u);
    EXPECT_NE(err.message.find("line too long"), std::string::npos) << err.message;
}

TEST(Parser, FormatsErrorsAsFileLineColumn) {
    Script s;
    ParseError err;
    ASSERT_FALSE(parse_script("get_color\n  bogus", s, err));
    EXPECT_EQ(format_error("scene.calls", err).substr(0, 18), "scene.calls:2:3: u");
}

} // namespace
} // namespace pc98::host
