// The search examples of the README and of the manual, each driven on the
// demo BBS that kivra-demo writes, through the real door at the console: an
// example must find the users it promises there, in its order, and none it
// says it passes over. The README's keys and names are read from the README
// itself, so that an example changed there is checked as it then stands.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/script_runner.h"
#include "tests/support/script_shell.h"

namespace {

namespace fs = std::filesystem;

const std::string kSourceDir = KIVRA_SOURCE_DIR;
const std::string kBuildDir = fs::path(KIVRA_EXE).parent_path().string();

struct SearchExample {
    std::string where;                // for the failure message
    std::string keys;                 // from "$" to the end of the list
    std::vector<std::string> found;   // the first find, then one per "%"
    std::vector<std::string> passed;  // never shown by this search
};

std::string OneLine(const std::string& text) {
    return std::regex_replace(text, std::regex("\\s+"), " ");
}

// The keys of a README item such as  `$` `N` `smith` Enter `*`: each quoted
// text as typed, Enter as a carriage return.
std::string KeysOf(const std::string& notation) {
    std::string keys;
    const std::regex token("`([^`]+)`|Enter");
    for (auto it = std::sregex_iterator(notation.begin(), notation.end(), token);
         it != std::sregex_iterator(); ++it)
        keys += (*it)[1].matched ? (*it)[1].str() : "\r";
    return keys;
}

std::vector<std::string> Names(const std::string& list, const std::string& separator) {
    std::vector<std::string> names;
    std::size_t at = 0;
    for (std::size_t next; (next = list.find(separator, at)) != std::string::npos;
         at = next + separator.size())
        names.push_back(list.substr(at, next - at));
    names.push_back(list.substr(at));
    return names;
}

// The search items of the README's test drive: "- `$` ...: ..." up to the
// next item, with what each finds "On the demo BBS, from the Sysop: A, then
// B" and passes over ("not C, nor D").
std::vector<SearchExample> ReadmeExamples() {
    const std::string readme = Fixtures::ReadFileBytes(kSourceDir + "/README.md");
    std::vector<SearchExample> examples;
    const std::regex item("\n- (`\\$`[^:]*): ([^]*?)(?=\n- |\n\n)");
    for (auto it = std::sregex_iterator(readme.begin(), readme.end(), item);
         it != std::sregex_iterator(); ++it) {
        SearchExample e{"README: " + (*it)[1].str(), KeysOf((*it)[1].str()), {}, {}};
        const std::string text = OneLine((*it)[2].str());
        std::smatch m;
        if (std::regex_search(text, m, std::regex("On the demo BBS, from the Sysop: ([^;.]+)")))
            e.found = Names(m.str(1), ", then ");
        if (std::regex_search(text, m, std::regex("; not ([^.]+?)(, who [^.]*)?\\.")))
            e.passed = Names(m.str(1), ", nor ");
        examples.push_back(e);
    }
    return examples;
}

struct Demo {
    Fixtures::TempFolder folder;
    std::string dir = folder.Path("demo");
    Demo() {
        const E2e::ShellResult r =
            E2e::RunShell(E2e::ShellQuote(kBuildDir + "/kivra-demo") + " " + E2e::ShellQuote(dir));
        EXPECT_EQ(r.status, 0) << r.output;
    }
    bool Start(E2e::Session& s) const {
        return E2e::StartProgram(
            s, {.program = dir + "/Kivra.exe", .workDir = dir, .env = {{"RA", dir}}},
            dir + "/Users.Bbs");
    }
};

// The name field shows the name whole: the text, then blanks.
std::string NameShown(const std::string& name) { return "\"" + name + " \""; }

void ExpectFinds(const SearchExample& e) {
    SCOPED_TRACE(e.where);
    ASSERT_FALSE(e.found.empty()) << "the example names no user it finds on the demo BBS";
    Demo demo;
    E2e::Session s;
    ASSERT_TRUE(demo.Start(s));
    s.names["keys"] = e.keys;
    std::string script =
        "timeout 8000\nwait screen local 9 5 \"Sysop \"\nwait screen local 28 20 \"Command?\"\n"
        "local $keys\n";
    for (std::size_t i = 0; i < e.found.size(); ++i) {
        if (i > 0) script += "local \"%\"\n";
        script += "wait screen local 9 5 " + NameShown(e.found[i]) + "\n";
    }
    // Where the example names those it passes over, it names every user it
    // finds: one more "%" goes round the file to the first again.
    if (!e.passed.empty())
        script += "local \"%\"\nwait screen local 9 5 " + NameShown(e.found[0]) + "\n";
    ASSERT_TRUE(E2e::RunScript(
        s, script + "wait screen local 28 20 \"Command?\"\nlocal \"q\"\nexpect exit 0\n"));
    for (const std::string& name : e.passed)
        EXPECT_EQ(s.process.localBytes.find(name), std::string::npos) << name << " was found";
}

TEST(DemoExamples, EachSearchOfTheReadmeFindsItsUsersOnTheDemoBbs) {
    const std::vector<SearchExample> examples = ReadmeExamples();
    ASSERT_EQ(examples.size(), 2u)
        << "the README's search items are no longer where this test reads them";
    for (const SearchExample& e : examples) ExpectFinds(e);
}

// The manual's two examples, in its words: the keys as the table has them
// must be the ones the page tells.
TEST(DemoExamples, EachSearchOfTheManualFindsUsersOnTheDemoBbs) {
    const E2e::ShellResult page =
        E2e::RunShell("groff -man -Tascii -P-c -P-b -P-u -rHY=0 -rLL=2000n " +
                      E2e::ShellQuote(kSourceDir + "/doc/kivra.1"));
    const std::string manual = OneLine(page.output);
    struct ManualExample {
        SearchExample search;
        std::vector<std::string> words;
    } const examples[] = {
        {{"manual: security above 100", "$S100\r>Q", {"Maria Virtanen", "Hans Meier"}, {}},
         {"Users whose security level is above 100: press $, then S",
          "type 100 and Enter at SearchValue:", "answer > at >, = or < 100?",
          "and press Q at SearchItem 2: to end the list", "% finds the one after"}},
        {{"manual: SMITH before 1995",
          "$Nsmith\r*101-01-95Q",
          {"Smith Ann", "Sam Smithers"},
          {"John Smith", "Sue Smith"}},
         {"Users named SMITH who have not called since 1995: press $, then N and type smith and "
          "Enter at "
          "StringValue:",
          "then * (the date of the last call), answer 1 at 1)Before 2)After 3)On 4)Between ? and "
          "type 01-01-95 at "
          "Date ?",
          "then Q."}},
    };
    for (const ManualExample& example : examples) {
        for (const std::string& words : example.words)
            EXPECT_NE(manual.find(words), std::string::npos)
                << "the manual no longer says: " << words;
        ExpectFinds(example.search);
    }
}

// "The same keys after R and before the columns write every such user to
// Report.txt": the SMITH search as a report of the name column lists the
// two users it finds, and a report with the one empty name item everyone.
TEST(DemoExamples, TheReportOfTheSameSearchListsItsUsers) {
    struct Case {
        const char* keys;
        const char* said;
        std::vector<std::string> listed, left;
    } const cases[] = {
        {"R"
         "Nsmith\r*101-01-95Q"
         "NQ",
         "2 users written to REPORT.TXT.",
         {"Smith Ann", "Sam Smithers"},
         {"John Smith", "Sue Smith", "Sysop"}},
        {"R"
         "QQ",
         "0 users written to REPORT.TXT.",
         {},
         {"Sysop", "Smith Ann"}},
        {"R"
         "N\rQ"
         "NQ",
         "15 users written to REPORT.TXT.",
         {"Sysop", "John Smith", "Sue Smith", "Guest"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Demo demo;
        E2e::Session s;
        ASSERT_TRUE(demo.Start(s));
        s.names["keys"] = c.keys;
        s.names["said"] = c.said;
        E2e::RunScript(s, R"(
            timeout 8000
            wait screen local 28 20 "Command?"
            local $keys
            wait local $said
            local "q"
            expect exit 0
        )");
        const std::string report = Fixtures::ReadFileBytes(demo.dir + "/Report.txt");
        for (const std::string& name : c.listed)
            EXPECT_NE(report.find(name), std::string::npos) << name << report;
        for (const std::string& name : c.left)
            EXPECT_EQ(report.find(name), std::string::npos) << name << report;
    }
}

}  // namespace
