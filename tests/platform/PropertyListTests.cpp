/*
 * Tests the property-list codec by writing values as XML and binary lists, reading them back and
 * comparing the describe() text of both sides. Hand-written documents pin what the reader accepts
 * and what it answers with nullptr, and one exact text pins the writer's XML layout. The interop
 * tests pass lists through Python's plistlib and through plistutil, run as commands in a Scratch
 * folder whose files carry the data from one step to the next. everyKind() is the common sample of
 * the round trips, the interop runs, the truncation test and the choice of file format.
 */
#include "platform/PropertyListSamples.h"

#include <Foundation/NSArray.h>
#include <Foundation/NSData.h>
#include <Foundation/NSDate.h>
#include <Foundation/NSDictionary.h>
#include <Foundation/NSNumber.h>
#include <Foundation/NSString.h>
#include <Foundation/PropertyList.h>
#include <Foundation/PropertyListCodec.h>

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

namespace {

using namespace samples;
using platform::PropertyList::Format;
using platform::PropertyList::detail::kMaxDepth;
namespace fs = std::filesystem;

constexpr Format kFormats[] = {Format::XML, Format::Binary};
// Used in failure messages, but also as the argument of plistutil's -f option, so the names must
// stay ones that plistutil accepts.
const char* nameOf(Format format) {
    return format == Format::XML ? "xml" : "bin";
}

constexpr uint64_t kUInt64Max = std::numeric_limits<uint64_t>::max();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();

// Every kind of value, at the edges where the formats encode them differently: each integer
// size and the unsigned range, ASCII and UTF-16 strings with a character beyond the BMP, counts
// past the marker's four bits, more objects and offsets than one byte numbers, empty containers.
id everyKind() {
    std::vector<id> many;
    // The 300 elements need a count larger than one byte holds, and their distinct values, 0 to
    // 299000, push the number of objects past 255 as well.
    for (int i = 0; i < 300; ++i) {
        many.push_back(integer(i * 1000));
    }
    NSDictionary::Storage wide;
    // 'a' to 'p' makes 16 entries, one more than four bits can express, so a binary list has to
    // write the count after the marker.
    for (char key = 'a'; key <= 'p'; ++key) {
        wide.emplace_back(std::string(1, key), string(std::string(3, key)));
    }
    // Whatever is added here must survive XML as well as binary: dates in whole seconds within
    // years 1 to 9999, and no control characters that XML forbids. The entries are not in byte
    // order ("strings" stands before "data"), yet the interop tests compare them with keys that
    // Python has sorted, so those tests also depend on the order that entries() yields.
    return dictionary({
        {"booleans", array({boolean(true), boolean(false)})},
        {"integers", array({integer(0), integer(1), integer(-1), integer(255), integer(256),
                            integer(65535), integer(65536), integer(4294967295),
                            integer(4294967296), integer(std::numeric_limits<int64_t>::max()),
                            integer(std::numeric_limits<int64_t>::min()),
                            unsignedInteger(uint64_t{1} << 63), unsignedInteger(kUInt64Max)})},
        {"reals", array({real(0.5), real(0.1), real(-2.75), real(1e300), real(5e-324),
                         real(123456789.0), real(1.0)})},
        {"strings", array({string(""), string("plain"), string("escapes & < > \" ' ]]>"),
                           string("tab\tand\nnewline"), string("h\xC3\xA9llo \xF0\x9F\x98\x80"),
                           string(std::string(300, 'a')),
                           string("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC "
                                  "\xE2\x82\xAC \xE2\x82\xAC "
                                  "\xE2\x82\xAC \xE2\x82\xAC")})},
        {"data",
         array({data(""), data(std::string("\0\xFF\x7F", 3)), data(std::string(100, 'x'))})},
        {"dates", array({date(0), date(-978307200), date(757382400), date(-3e9)})},
        {"empty", dictionary({{"array", array({})}, {"dictionary", dictionary({})}})},
        {"nested", array({dictionary({{"k", array({array({integer(1)})})}})})},
        {"\xC3\xA9t\xC3\xA9", boolean(true)},
        {"many", array(std::move(many))},
        {"wide", dictionary(std::move(wide))},
    });
}

// The object must not be null, as it is dereferenced. A root that cannot be written serializes to
// an empty string, which parse() answers with nullptr, so the result is then "nothing".
std::string roundTrip(const id& object, Format format) {
    return describe(
        platform::PropertyList::parse(platform::PropertyList::serialize(*object, format)));
}

// Prints the same lines as samples::describe(), so a change to either has to be made in both. bool
// is tested before int because Python's bool is a subclass of int, and True would otherwise print
// as an integer. Dates are counted from the start of 2001, the reference date. print() adds the
// last line feed, which the C++ text has too. With a second argument the script also writes the
// value back, as that path plus ".xml" and ".bin".
constexpr std::string_view kDescribeScript = R"(
import datetime, plistlib, struct, sys

def describe(value, out):
    if isinstance(value, bool):
        out.append("bool %d" % value)
    elif isinstance(value, int):
        out.append("integer %d" % value)
    elif isinstance(value, float):
        out.append("real %d" % struct.unpack(">Q", struct.pack(">d", value))[0])
    elif isinstance(value, str):
        out.append("string " + value.encode("utf-8").hex())
    elif isinstance(value, bytes):
        out.append("data " + value.hex())
    elif isinstance(value, datetime.datetime):
        seconds = (value - datetime.datetime(2001, 1, 1)).total_seconds()
        out.append("date %.3f" % seconds)
    elif isinstance(value, list):
        out.append("array %d" % len(value))
        for element in value:
            describe(element, out)
    elif isinstance(value, dict):
        out.append("dict %d" % len(value))
        for key in sorted(value, key=lambda k: k.encode("utf-8")):
            out.append("key " + key.encode("utf-8").hex())
            describe(value[key], out)
    else:
        raise TypeError(type(value))

with open(sys.argv[1], "rb") as f:
    value = plistlib.load(f)
lines = []
describe(value, lines)
print("\n".join(lines))
if len(sys.argv) > 2:
    with open(sys.argv[2] + ".xml", "wb") as f:
        plistlib.dump(value, f, fmt=plistlib.FMT_XML)
    with open(sys.argv[2] + ".bin", "wb") as f:
        plistlib.dump(value, f, fmt=plistlib.FMT_BINARY)
)";

// A fresh folder for the files that the independent tools read and write.
class Scratch {
  public:
    Scratch() {
        // mkdtemp replaces the X's in place, so it needs a writable string rather than a literal.
        std::string pattern = (fs::temp_directory_path() / "plist-test-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~Scratch() {
        // With an error code remove_all reports a failed removal instead of throwing, which a
        // destructor must not do.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }

    // Only joins the names; the file need not exist, so this also gives paths for commands to
    // write to.
    std::string file(std::string_view name) const { return (path_ / name).string(); }

    std::string write(std::string_view name, std::string_view contents) const {
        // The stream is a temporary, destroyed at the end of this statement. That flushes and
        // closes the file before its path goes to a command.
        std::ofstream(file(name), std::ios::binary) << contents;
        return file(name);
    }

    // A missing or empty file reads as an empty string, so a step that wrote nothing shows up as a
    // failed comparison in the caller.
    std::string read(std::string_view name) const {
        std::ostringstream contents;
        contents << std::ifstream(file(name), std::ios::binary).rdbuf();
        return contents.str();
    }

    // The command's standard output; a failure shows what it wrote to standard error.
    std::string run(const std::string& command) const {
        // The redirections attach to the end of the line, so the command should be a single one:
        // in "a; b" only the output of b would be caught. Each run overwrites the two files of the
        // run before.
        const std::string line =
            command + " > '" + file("stdout") + "' 2> '" + file("stderr") + "'";
        // EXPECT and not ASSERT, because ASSERT returns without a value and so compiles only in
        // void functions. After a failure the caller still gets whatever the command printed.
        EXPECT_EQ(std::system(line.c_str()), 0) << command << "\n" << read("stderr");
        return read("stdout");
    }

  private:
    fs::path path_;
};

// Tells whether the command exits with status 0. Its output is thrown away, so this can run before
// there is a Scratch folder.
bool commandWorks(const char* command) {
    return std::system((std::string(command) + " > /dev/null 2>&1").c_str()) == 0;
}

// The Python interop test spells this path out again when it checks for plistlib, so the two have
// to change together.
constexpr const char* kPython = "/usr/bin/python3";

TEST(PropertyListTest, EveryKindRoundTripsInBothFormats) {
    // Scalars and empty containers stand here as roots, not just inside a container. NaN and -0.0
    // can be compared because describe() prints their bits. The carriage return survives XML only
    // if it is written as a character reference, since an XML parser turns a literal one into a
    // line feed.
    const id roots[] = {
        everyKind(),      boolean(false), integer(-5),   unsignedInteger(kUInt64Max), real(kNaN),
        real(-kInfinity), real(-0.0),     string(""),    string("carriage\rreturn"),  data(""),
        date(1.0),        array({}),      dictionary({})};
    for (const Format format : kFormats) {
        for (const id& root : roots) {
            // The text of everyKind() runs to hundreds of lines, so the trace shows just its first
            // 40 characters.
            SCOPED_TRACE(nameOf(format) + std::string(" ") + describe(root).substr(0, 40));
            EXPECT_EQ(roundTrip(root, format), describe(root));
        }
    }
}

TEST(PropertyListTest, BinaryListsHoldWhatXMLCannot) {
    // XML 1.0 has no way to write the character U+0001, and its four-digit years cannot express
    // the dates: NaN is no moment, 1e20 seconds lies far beyond year 9999, and -7e10 is some 2218
    // years before 2001, so before year 1.
    const id roots[] = {string("control \x01 character"), date(kNaN), date(1e20), date(-7e10)};
    for (const id& root : roots) {
        EXPECT_EQ(roundTrip(root, Format::Binary), describe(root));
        // An empty string is how the writer refuses a root.
        EXPECT_EQ(platform::PropertyList::serialize(*root, Format::XML), "");
    }
    // XML dates are whole seconds: a fraction is dropped towards the past.
    EXPECT_EQ(roundTrip(date(0.75), Format::Binary), describe(date(0.75)));
    EXPECT_EQ(roundTrip(date(0.75), Format::XML), describe(date(0.0)));
    // The negative case tells rounding down from cutting off: -0.25 must become -1, where cutting
    // off the fraction would give 0.
    EXPECT_EQ(roundTrip(date(-0.25), Format::XML), describe(date(-1.0)));
}

// Pins the output byte for byte, so a change in layout fails here even if the values still read
// back. The root stands at the margin and each level inside it adds a tab, an empty dictionary is
// a single tag, and the text ends in a line feed. The bytes 01 FF come out as "Af8=".
TEST(PropertyListTest, WritesAppleStyleXML) {
    const id root = dictionary({{"a & b", array({integer(1), real(0.5)})},
                                {"b", boolean(true)},
                                {"c", date(0)},
                                {"d", data("\x01\xFF")},
                                {"e", dictionary({})}});
    EXPECT_EQ(platform::PropertyList::serialize(*root, Format::XML),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
              "<plist version=\"1.0\">\n"
              "<dict>\n"
              "\t<key>a &amp; b</key>\n"
              "\t<array>\n"
              "\t\t<integer>1</integer>\n"
              "\t\t<real>0.5</real>\n"
              "\t</array>\n"
              "\t<key>b</key>\n"
              "\t<true/>\n"
              "\t<key>c</key>\n"
              "\t<date>2001-01-01T00:00:00Z</date>\n"
              "\t<key>d</key>\n"
              "\t<data>Af8=</data>\n"
              "\t<key>e</key>\n"
              "\t<dict/>\n"
              "</dict>\n"
              "</plist>\n");
}

// An entry goes as a whole if either side cannot be written: a plain NSObject, a string that is
// not UTF-8, or a key that is not UTF-8 although its value is fine. The neighbouring entry stays.
TEST(PropertyListTest, LeavesOutWhatNoListCanHold) {
    const id root = dictionary({{"object", std::make_shared<NSObject>()},
                                {"not UTF-8", string("\xC3")},
                                {"\xFF key", boolean(true)},
                                {"kept", boolean(true)}});
    for (const Format format : kFormats) {
        EXPECT_EQ(roundTrip(root, format), describe(dictionary({{"kept", boolean(true)}})));
        // With an unwritable root there is nothing left to keep, so the whole output is empty.
        EXPECT_EQ(platform::PropertyList::serialize(NSObject(), format), "");
    }
}

TEST(PropertyListTest, LeavesOutAContainerThatContainsItself) {
    const auto loop = std::make_shared<NSMutableArray>();
    loop->addObject(integer(1));
    // The array now holds 1 and itself. Written out, it must become just [1], with the inner
    // mention of itself dropped.
    loop->addObject(loop);
    const auto selfish = NSMutableDictionary::dictionary();
    selfish->setObjectForKey(selfish, "self");
    selfish->setObjectForKey(loop, "loop");
    for (const Format format : kFormats) {
        // The entry "self" disappears along with its key, while "loop" stays, cut down to its
        // integer. The expected value is built without a cycle because describe() would follow one
        // without end.
        EXPECT_EQ(roundTrip(selfish, format),
                  describe(dictionary({{"loop", array({integer(1)})}})));
    }
    // The containers own themselves through shared pointers, so their reference counts would never
    // reach zero. Taking the cycles apart lets both be freed.
    loop->removeAllObjects();
    selfish->removeObjectForKey("self");
}

TEST(PropertyListTest, NestingStopsAtTheDepthLimit) {
    for (const Format format : kFormats) {
        SCOPED_TRACE(nameOf(format));
        EXPECT_EQ(roundTrip(nestedArrays(kMaxDepth), format), describe(nestedArrays(kMaxDepth)));
        // One level more cannot be read back, so the writer leaves the innermost array out.
        EXPECT_EQ(roundTrip(nestedArrays(kMaxDepth + 1), format),
                  describe(nestedArrays(kMaxDepth)));
    }
    // Put together by hand, because the writer leaves out what is too deep and so cannot produce
    // such a list.
    std::string tooDeep = "<plist>";
    // Counting from 0 up to and including kMaxDepth opens kMaxDepth + 1 arrays, one too many. The
    // reader must then refuse the whole document rather than drop the innermost array as the
    // writer does.
    for (std::size_t i = 0; i <= kMaxDepth; ++i) {
        tooDeep += "<array>";
    }
    for (std::size_t i = 0; i <= kMaxDepth; ++i) {
        tooDeep += "</array>";
    }
    EXPECT_EQ(platform::PropertyList::parse(tooDeep + "</plist>"), nullptr);
}

TEST(PropertyListInteropTest, PythonReadsWhatWeWriteAndWeReadWhatItWrites) {
    // A missing tool fails the test instead of skipping it, so the check cannot drop out of a run
    // unnoticed.
    if (!commandWorks("/usr/bin/python3 -c 'import plistlib'")) {
        FAIL() << "Python's plistlib is not installed (./run test installs python3)";
    }
    const Scratch scratch;
    const std::string script = scratch.write("describe.py", kDescribeScript);
    const std::string expected = describe(everyKind());
    for (const Format format : kFormats) {
        SCOPED_TRACE(nameOf(format));
        const std::string ours =
            scratch.write("ours", platform::PropertyList::serialize(*everyKind(), format));
        // The last argument is the prefix for the script's own output. This run therefore has to
        // come before the reads of python.xml and python.bin below.
        EXPECT_EQ(scratch.run(std::string(kPython) + " " + script + " " + ours + " " +
                              scratch.file("python")),
                  expected);
        // Both files are read on each pass, so a list that we wrote in one format comes back to us
        // in both.
        EXPECT_EQ(describe(platform::PropertyList::parse(scratch.read("python.xml"))), expected);
        EXPECT_EQ(describe(platform::PropertyList::parse(scratch.read("python.bin"))), expected);
    }
}

// plistutil converts what we write into either format; what it writes must hold the same values
// for us and for Python's plistlib, which checks that plistutil read us right.
TEST(PropertyListInteropTest, PlistutilReadsWhatWeWriteAndWeReadWhatItWrites) {
    if (!commandWorks("command -v plistutil")) {
        FAIL() << "plistutil is not installed (./run test installs libplist-utils)";
    }
    const Scratch scratch;
    const std::string script = scratch.write("describe.py", kDescribeScript);
    const std::string expected = describe(everyKind());
    for (const Format from : kFormats) {
        const std::string ours =
            scratch.write("ours", platform::PropertyList::serialize(*everyKind(), from));
        // Includes converting a format to itself, which makes four conversions in all.
        for (const Format to : kFormats) {
            SCOPED_TRACE(std::string(nameOf(from)) + " to " + nameOf(to));
            const std::string theirs = scratch.file("theirs");
            // The printed output is not needed; run() itself reports a failing exit status.
            scratch.run("plistutil -i " + ours + " -o " + theirs + " -f " + nameOf(to));
            EXPECT_EQ(describe(platform::PropertyList::parse(scratch.read("theirs"))), expected);
            // Without a second argument the script only prints, so nothing is written back here.
            EXPECT_EQ(scratch.run(std::string(kPython) + " " + script + " " + theirs), expected);
        }
    }
}

TEST(PropertyListMalformedTest, TheFixtureWithABrokenDateReadsAsNothing) {
    std::ostringstream contents;
    // HALVIO_FIXTURES has to be defined as a string literal, since it is joined to the file name
    // at compile time.
    contents << std::ifstream(HALVIO_FIXTURES "/malformed-date.plist", std::ios::binary).rdbuf();
    std::string fixture = contents.str();
    // Also shows that the fixture was found, because a missing file would leave the string empty.
    // It must be an ASSERT: the replace() below would throw if find() returned npos.
    ASSERT_NE(fixture.find("1978-0100:0:00Z"), std::string::npos);
    EXPECT_EQ(platform::PropertyList::parse(fixture), nullptr);
    // The date alone makes it malformed.
    fixture.replace(fixture.find("1978-0100:0:00Z"), 15, "1978-01-01T00:00:00Z");
    // With those 15 characters exchanged for a valid date the same file has to read, so the
    // nullptr above cannot come from anything else in it.
    EXPECT_NE(platform::PropertyList::parse(fixture), nullptr);
}

TEST(PropertyListMalformedTest, EveryTruncatedListReadsAsNothing) {
    for (const Format format : kFormats) {
        const std::string list = platform::PropertyList::serialize(*everyKind(), format);
        // An XML list still reads without its final line feed; anything shorter does not.
        const std::size_t whole = format == Format::XML ? list.size() - 1 : list.size();
        // Length 0 is included, so empty input counts as malformed too. A binary list keeps its
        // trailer in its last 32 bytes, so a cut of even one byte shifts what a reader would take
        // for it.
        for (std::size_t length = 0; length < whole; ++length) {
            // ASSERT stops at the first bad length, which keeps one fault from printing a message
            // for every length after it.
            ASSERT_EQ(platform::PropertyList::parse(std::string_view(list).substr(0, length)),
                      nullptr)
                << nameOf(format) << " cut to " << length << " bytes";
        }
    }
}

// One value and the format that serializeForFile() is expected to choose for a list holding it.
struct FileFormatCase {
    const char* name;
    id value;
    Format written;
};

// A whole-list writer writes XML where XML carries every value bit for bit, and binary where it
// would lose one; either way the list reads back exactly as it was.
TEST(PropertyListTest, AFileIsWrittenAsXMLOnlyWhereXMLLosesNothing) {
    // The NaN cases differ only in their bits. The plain one comes back from XML as it was, but a
    // sign or a payload would be lost, so those two need binary. The string literal is split after
    // \x01 because a hexadecimal escape takes every hex digit that follows, and "\x01b" would be
    // the single character 1B.
    const FileFormatCase cases[] = {
        {"every kind", everyKind(), Format::XML},
        {"a real with a fraction", real(789000000.75), Format::XML},
        {"NaN", real(kNaN), Format::XML},
        {"negative zero", real(-0.0), Format::XML},
        {"a string with a control character",
         string("a\x01"
                "b"),
         Format::Binary},
        {"a key with a control character", dictionary({{"\x01", boolean(true)}}), Format::Binary},
        {"a date with a fraction", date(789000000.75), Format::Binary},
        {"a date before year 1", date(-7e10), Format::Binary},
        {"a date after year 9999", date(1e20), Format::Binary},
        {"a negative NaN", real(-kNaN), Format::Binary},
        {"a NaN with a payload", real(std::bit_cast<double>(uint64_t{0x7FF0000000000123})),
         Format::Binary},
        {"deep inside", dictionary({{"a", array({array({string("\x02")})})}}), Format::Binary},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The value sits inside a dictionary, so the writer has to look through the contents, not
        // just at the root. "deep inside" adds another dictionary and two arrays around its
        // string.
        const id root = dictionary({{"value", c.value}});
        const std::string file = platform::PropertyList::serializeForFile(*root);
        // Binary lists begin with these eight characters, which XML text cannot.
        EXPECT_EQ(file.starts_with("bplist00") ? Format::Binary : Format::XML, c.written);
        const id read = platform::PropertyList::parse(file);
        // The next check dereferences the result, so a null one has to end the test here.
        ASSERT_NE(read, nullptr);
        // Compared as binary lists, which keep dates exactly; describe() rounds them to three
        // decimals.
        EXPECT_EQ(platform::PropertyList::serialize(*read, Format::Binary),
                  platform::PropertyList::serialize(*root, Format::Binary));
    }
}

// Names an external DTD. XML itself then does not count a reference to an undeclared entity as a
// well-formedness error, so the reader has to refuse one by its own rule.
constexpr std::string_view kAppleDoctype = "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">";

TEST(PropertyListMalformedTest, XMLDocumentsReadAsNothing) {
    // Several of these are well-formed XML, such as "<dict/>", and fail only as property lists.
    // Entity declarations are refused even when nothing uses them. The rest covers a wrong,
    // missing or second root, attributes other than the version, namespaces, processing
    // instructions, stray text, keys without values and values without keys, and elements inside
    // scalars.
    const std::string cases[] = {
        "",
        "\xFF\xFE\x00",
        "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY x \"boom\">]>"
        "<plist><string>&x;</string></plist>",
        "<!DOCTYPE plist [<!ENTITY x \"boom\">]><plist><string>unused</string></plist>",
        "<!DOCTYPE plist [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>"
        "<plist><string>&x;</string></plist>",
        "<!DOCTYPE plist [<!ENTITY % p \"x\">]><plist><true/></plist>",
        std::string(kAppleDoctype) + "<plist><string>&undeclared;</string></plist>",
        "<dict/>",
        "<plists><true/></plists>",
        "<plist/>",
        "<plist></plist>",
        "<plist><true/><false/></plist>",
        "<plist><true/>",
        "<plist><true/></plist><plist/>",
        "<plist><foo/></plist>",
        "<plist><key>a</key></plist>",
        "<plist>text<true/></plist>",
        "<plist version=\"1.0\" other=\"x\"><true/></plist>",
        "<plist xmlns=\"http://example.com/\"><true/></plist>",
        "<p:plist xmlns:p=\"http://example.com/\"><true/></p:plist>",
        "<plist><?instruction?><true/></plist>",
        "<plist><dict>stray<key>a</key><true/></dict></plist>",
        "<plist><dict><key>a</key></dict></plist>",
        "<plist><dict><true/></dict></plist>",
        "<plist><dict><key>a</key><key>b</key></dict></plist>",
        "<plist><dict><key>a<b/></key><true/></dict></plist>",
        "<plist><dict><key id=\"1\">a</key><true/></dict></plist>",
        "<plist><array>1</array></plist>",
        "<plist><string>a<b/></string></plist>",
        "<plist><string id=\"1\">a</string></plist>",
        "<plist><string>\xC3</string></plist>",
        "<plist><true>1</true></plist>",
        "<plist><false><!-- --><x/></false></plist>",
    };
    for (const std::string& document : cases) {
        // Comparing text rather than the pointer makes a failure show what the reader made of the
        // document.
        EXPECT_EQ(describe(platform::PropertyList::parse(document)), "nothing\n") << document;
    }
}

// A document and the value that it must read as.
struct AcceptedXMLCase {
    std::string document;
    id expected;
};

TEST(PropertyListTest, ReadsXMLAsOtherWritersAndPeopleWriteIt) {
    // When a key is repeated the last value wins, whether or not the two stand side by side. White
    // space is kept inside strings and ignored between elements, and comments may interrupt even
    // the text of a key. The Latin-1 byte E9 must arrive as UTF-8, C3 A9. The DTD in the last case
    // does not exist, so reading must not depend on loading it.
    const AcceptedXMLCase cases[] = {
        {"<plist><true/></plist>", boolean(true)},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><plist><string>\xE9</string></plist>",
         string("\xC3\xA9")},
        {"<!-- a --><plist version=\"1.0\"><!-- b --><dict><!-- c --><key>a<!-- d --></key>"
         "<true/></dict><!-- e --></plist><!-- f -->",
         dictionary({{"a", boolean(true)}})},
        {"<plist><dict><key>b</key><true/><key>a</key><false/></dict></plist>",
         dictionary({{"a", boolean(false)}, {"b", boolean(true)}})},
        {"<plist><dict><key>a</key><true/><key>a</key><false/></dict></plist>",
         dictionary({{"a", boolean(false)}})},
        {"<plist><dict><key>b</key><true/><key>a</key><true/><key>b</key><false/></dict></plist>",
         dictionary({{"a", boolean(true)}, {"b", boolean(false)}})},
        {"<plist><string><![CDATA[<x>&]]></string></plist>", string("<x>&")},
        {"<plist><string>&#x41;&amp;&lt;&#13;</string></plist>", string("A&<\r")},
        {"<plist><string>  spaced\n out </string></plist>", string("  spaced\n out ")},
        {"<plist><string/></plist>", string("")},
        {"<plist><array/></plist>", array({})},
        {"<plist>\n\t<array>\n\t\t<false/>\n\t</array>\n</plist>", array({boolean(false)})},
        {"<!DOCTYPE plist SYSTEM \"/nonexistent/PropertyList.dtd\"><plist><true/></plist>",
         boolean(true)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describe(platform::PropertyList::parse(c.document)), describe(c.expected))
            << c.document;
    }
}

struct ScalarCase {
    const char* element;
    // Put into the document as it stands, without escaping, so it must not contain markup
    // characters.
    const char* text;
    id expected; // nothing when the text is malformed
};

// Integers up to 9223372036854775807 fit the signed type, and from there to 18446744073709551615
// they need the unsigned one; one step beyond either end is malformed, not clamped. Hexadecimal
// follows the same upper limit and may carry a minus sign. Reals accept a bare leading or trailing
// point, but not hexadecimal, a decimal comma or surrounding blanks.
TEST(PropertyListTest, ReadsXMLScalarsStrictly) {
    // Dates have one fixed form and must exist in the calendar: 29 February is valid in 2000 but
    // not in 1900 or 2001. The date 2000-02-29T12:34:56Z lies 307 days less 45296 seconds before
    // 2001, which is 26524800 - 45296 = 26479504. Data may contain ASCII white space but needs
    // full padding, with the unused bits zero: "YQ==" is "a", while "YR==" would give the same
    // byte with a stray bit set and is refused.
    const ScalarCase cases[] = {
        {"integer", "0", integer(0)},
        {"integer", "-0", integer(0)},
        {"integer", "+7", integer(7)},
        {"integer", "007", integer(7)},
        {"integer", "-9223372036854775808", integer(std::numeric_limits<int64_t>::min())},
        {"integer", "9223372036854775807", integer(std::numeric_limits<int64_t>::max())},
        {"integer", "9223372036854775808", unsignedInteger(uint64_t{1} << 63)},
        {"integer", "18446744073709551615", unsignedInteger(kUInt64Max)},
        {"integer", "0x1F", integer(31)},
        {"integer", "0XfF", integer(255)},
        {"integer", "-0x10", integer(-16)},
        {"integer", "0xFFFFFFFFFFFFFFFF", unsignedInteger(kUInt64Max)},
        {"integer", "", nullptr},
        {"integer", " 1", nullptr},
        {"integer", "1 ", nullptr},
        {"integer", "1.5", nullptr},
        {"integer", "1e3", nullptr},
        {"integer", "abc", nullptr},
        {"integer", "0x", nullptr},
        {"integer", "--1", nullptr},
        {"integer", "+-1", nullptr},
        {"integer", "0x-1", nullptr},
        {"integer", "18446744073709551616", nullptr},
        {"integer", "-9223372036854775809", nullptr},
        {"integer", "0x10000000000000000", nullptr},
        {"real", "0.5", real(0.5)},
        {"real", "-1.25e-3", real(-1.25e-3)},
        {"real", "1E10", real(1e10)},
        {"real", ".5", real(0.5)},
        {"real", "5.", real(5.0)},
        {"real", "+3", real(3.0)},
        {"real", "nan", real(kNaN)},
        {"real", "NaN", real(kNaN)},
        {"real", "inf", real(kInfinity)},
        {"real", "-inf", real(-kInfinity)},
        {"real", "+infinity", real(kInfinity)},
        {"real", "-Infinity", real(-kInfinity)},
        {"real", "", nullptr},
        {"real", "abc", nullptr},
        {"real", "1e", nullptr},
        {"real", "1.5.5", nullptr},
        {"real", "0x10", nullptr},
        {"real", " 1", nullptr},
        {"real", "1,5", nullptr},
        {"real", "infinit", nullptr},
        {"real", "--1", nullptr},
        {"real", "e5", nullptr},
        {"real", ".", nullptr},
        {"date", "2001-01-01T00:00:00Z", date(0)},
        {"date", "2000-02-29T12:34:56Z", date(-26479504.0)},
        {"date", "1970-01-01T00:00:00Z", date(-978307200.0)},
        {"date", "0001-01-01T00:00:00Z", date(-63113904000.0)},
        {"date", "9999-12-31T23:59:59Z", date(252423993599.0)},
        {"date", "1978-0100:0:00Z", nullptr},
        {"date", "2001-01-01T00:00:00", nullptr},
        {"date", "2001-01-01T00:00:00+00:00", nullptr},
        {"date", "2001-01-01T00:00:00z", nullptr},
        {"date", "2001-01-01 00:00:00Z", nullptr},
        {"date", "2001-01-01T00:00:00.5Z", nullptr},
        {"date", "2001-1-01T00:00:00Z", nullptr},
        {"date", "2001-13-01T00:00:00Z", nullptr},
        {"date", "2001-00-01T00:00:00Z", nullptr},
        {"date", "2001-01-00T00:00:00Z", nullptr},
        {"date", "2001-02-29T00:00:00Z", nullptr},
        {"date", "1900-02-29T00:00:00Z", nullptr},
        {"date", "2001-04-31T00:00:00Z", nullptr},
        {"date", "2001-01-01T24:00:00Z", nullptr},
        {"date", "2001-01-01T00:60:00Z", nullptr},
        {"date", "2001-01-01T00:00:60Z", nullptr},
        {"date", "2001-01-01T0a:00:00Z", nullptr},
        {"date", "0000-01-01T00:00:00Z", nullptr},
        {"date", "+2001-01-01T00:00:00Z", nullptr},
        {"date", " 2001-01-01T00:00:00Z", nullptr},
        {"date", "", nullptr},
        {"data", "", data("")},
        {"data", "AP8=", data(std::string("\0\xFF", 2))},
        {"data", "\n\tA P\n8 =\n", data(std::string("\0\xFF", 2))},
        {"data", "AAEC", data(std::string("\0\x01\x02", 3))},
        {"data", "YQ==", data("a")},
        {"data", "A", nullptr},
        {"data", "AB=", nullptr},
        {"data", "AB==A", nullptr},
        {"data", "AB==AB==", nullptr},
        {"data", "A===", nullptr},
        {"data", "AB=C", nullptr},
        {"data", "AB*=", nullptr},
        {"data", "YR==", nullptr},
        {"data", "YWI", nullptr},
        {"data", "====", nullptr},
        {"data", "YQ==\xC2\xA0", nullptr},
    };
    for (const auto& c : cases) {
        const std::string document =
            std::string("<plist><") + c.element + ">" + c.text + "</" + c.element + "></plist>";
        // A null expected value is described as "nothing", so malformed texts and valid ones share
        // this one check.
        EXPECT_EQ(describe(platform::PropertyList::parse(document)), describe(c.expected))
            << document;
    }
}

} // namespace
