// Damaged endgame tables: each table file of the test data is spoilt in the ways files get
// spoilt (bytes flipped over its headers, cut short, its body replaced, another table's
// bytes under its name, a named pipe, a folder or an unreadable file in its place), and
// after each load the engine must still answer, still use the sound tables, and search a
// position of the spoilt table's material without dying.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "protocol/uci_session.h"
#include "tablebase/tablebase.h"

namespace {

namespace fs = std::filesystem;

const std::string TABLES = std::string(ZANDORTH_SOURCE_DIR) + "/tests/data/syzygy";
constexpr int TB_WIN_BOUND = 14800;  // the shown scores of a tablebase win start here

std::vector<std::string> tableFiles() {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(TABLES)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string bytesOf(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A position of each material of the test data, for a search that probes it.
const char* positionOf(const std::string& stem) {
    static const std::pair<const char*, const char*> POSITIONS[] = {
        {"KBvK", "8/8/8/4k3/8/8/8/4KB2 w - - 0 1"},       {"KNvK", "8/8/8/4k3/8/8/8/4KN2 w - - 0 1"},
        {"KPvK", "8/8/8/8/8/k7/4P3/4K3 w - - 0 1"},       {"KPvKP", "8/3p4/8/3k4/8/3K4/3P4/8 w - - 0 1"},
        {"KQvK", "8/8/8/4k3/8/8/8/4K2Q w - - 0 1"},       {"KRvK", "8/8/8/4k3/8/8/8/4K2R w - - 0 1"},
        {"KRvKR", "r7/8/3k4/8/8/8/1R6/4K3 w - - 0 1"},
    };
    for (const auto& [name, fen] : POSITIONS)
        if (stem == name) return fen;
    return nullptr;
}

struct Damage {
    std::string what;
    std::string bytes;     // the file's new content, when it stays a file
    std::string reported;  // the cause the engine must name; empty: it may pass unnoticed
};

class TablebaseDamage : public ::testing::TestWithParam<std::string> {};

} // namespace

TEST_P(TablebaseDamage, EngineLivesAndKeepsTheSoundTables) {
    if (!TABLEBASES_BUILT_IN) GTEST_SKIP() << "built without Fathom: apt-get install libfathom-dev";
    const std::string name = GetParam(), stem = name.substr(0, name.find('.'));
    const bool wdl = name.substr(name.find('.')) == ".rtbw";
    ASSERT_NE(positionOf(stem), nullptr) << "no position for " << stem;
    const std::string sound = bytesOf(TABLES + "/" + name);
    const std::vector<std::string> files = tableFiles();
    const int tables = int(std::count_if(files.begin(), files.end(),
                                         [](const std::string& n) { return n.find(".rtbw") != std::string::npos; }));

    std::vector<Damage> cases;
    for (size_t at = 0; at < std::min<size_t>(sound.size(), 128); at++) {
        std::string b = sound;
        b[at] = char(b[at] ^ 0xFF);
        cases.push_back({"byte " + std::to_string(at) + " flipped", b, at < 5 ? "damaged (" : ""});
    }
    for (size_t cut : {16, 64, 1000}) {
        if (cut >= sound.size()) cut = sound.size() - 1;
        cases.push_back({"cut by " + std::to_string(cut), sound.substr(0, sound.size() - cut), "damaged ("});
    }
    std::mt19937 random(7);
    for (size_t keep : {16, 64, 256}) {
        std::string b = sound;
        for (size_t i = keep; i < b.size(); i++) b[i] = char(random());
        cases.push_back({"random after byte " + std::to_string(keep), b, ""});
    }
    {
        std::string b = sound;
        for (int i = 0; i < 20; i++) b[random() % b.size()] = char(random());
        cases.push_back({"20 random bytes", b, ""});
    }
    // Another table's bytes under this name, and this table's other kind.
    for (const std::string& other : files)
        if (other != name && other.substr(0, other.find('.')) != stem &&
            (other.find(wdl ? ".rtbw" : ".rtbz") != std::string::npos)) {
            cases.push_back({"the bytes of " + other, bytesOf(TABLES + "/" + other), "damaged ("});
            break;
        }
    cases.push_back({"the other kind's bytes", bytesOf(TABLES + "/" + stem + (wdl ? ".rtbz" : ".rtbw")), "damaged ("});
    cases.push_back({"a named pipe", "", "not a regular file"});
    cases.push_back({"a folder", "", "not a regular file"});
    if (geteuid() != 0) cases.push_back({"unreadable", sound, "permission denied"});  // root reads it all the same

    // The sound tables, in a folder of the test's own.
    const fs::path dir = fs::temp_directory_path() / ("zandorth-damage-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(dir);
    fs::create_directory(dir);
    struct Removed {
        fs::path dir;
        ~Removed() { std::error_code ec; fs::remove_all(dir, ec); }  // also when an assertion ends the test
    } removed{dir};
    for (const std::string& n : files) fs::copy_file(TABLES + "/" + n, dir / n);
    const fs::path file = dir / name;
    // A probe of a sound table: KRvK unless that is the one spoilt.
    const bool rookSpoilt = stem == "KRvK";
    const std::string soundPosition = rookSpoilt ? "8/8/8/8/8/2k5/8/K6Q w - - 0 1" : "8/8/8/8/8/2k5/8/K6R w - - 0 1";

    UciEngine e;
    ASSERT_TRUE(e.ready());
    for (const Damage& c : cases) {
        SCOPED_TRACE(name + ": " + c.what);
        fs::remove_all(file);
        if (c.what == "a named pipe") ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
        else if (c.what == "a folder") fs::create_directory(file);
        else {
            std::ofstream(file, std::ios::binary).write(c.bytes.data(), std::streamsize(c.bytes.size()));
            if (c.what == "unreadable") fs::permissions(file, fs::perms::none);
        }
        e.send("setoption name SyzygyPath value " + dir.string());
        e.send("isready");
        const std::vector<std::string> lines = e.readTo("readyok");
        ASSERT_EQ(lines.back(), "readyok") << "the engine no longer answers";
        bool reported = false;
        for (size_t i = 0; i + 2 < lines.size(); i++) {
            EXPECT_EQ(lines[i].rfind("info string Syzygy path: " + name + " in " + dir.string() + " is not used: ", 0), 0u)
                << lines[i];
            reported = reported || lines[i].find(" is not used: " + c.reported) != std::string::npos;
        }
        if (!c.reported.empty()) {
            EXPECT_TRUE(reported) << (lines.size() > 2 ? lines[0] : "nothing said");
        }
        const bool leftOut = lines.size() > 2;
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2], "info string Found " + std::to_string(tables - (leftOut && wdl)) + " tablebases");

        // The sound tables are in use, and the spoilt table's material is searched.
        e.send("position fen " + soundPosition);
        e.send("go depth 2");
        std::vector<UciInfo> infos;
        ASSERT_FALSE(e.readBestMove(&infos).empty()) << "no answer to a search";
        ASSERT_FALSE(infos.empty());
        EXPECT_EQ(infos.back().score.rfind("cp ", 0), 0u) << infos.back().score;
        EXPECT_GE(std::stoi(infos.back().score.substr(3)), TB_WIN_BOUND) << infos.back().score;
        e.send(std::string("position fen ") + positionOf(stem));
        e.send("go depth 3");
        ASSERT_FALSE(e.readBestMove().empty()) << "no answer to a search of the spoilt table's material";
    }
    EXPECT_EQ(e.quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryFile, TablebaseDamage, ::testing::ValuesIn(tableFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string n = info.param;
                             std::replace(n.begin(), n.end(), '.', '_');
                             return n;
                         });

// The library opens the distance-to-mate files of its folders too, though they are never
// probed: a named pipe with such a name is passed over like the others.
TEST(TablebaseDamageSession, PipeWithAMateTableName) {
    if (!TABLEBASES_BUILT_IN) GTEST_SKIP() << "built without Fathom: apt-get install libfathom-dev";
    UciEngine e;
    ASSERT_TRUE(e.ready());
    const std::string dir = e.dir().path();
    for (const char* n : {"KQvK.rtbw", "KQvK.rtbz"}) fs::copy_file(TABLES + "/" + n, dir + "/" + n);
    ASSERT_EQ(mkfifo((dir + "/KQvK.rtbm").c_str(), 0644), 0);
    e.send("setoption name SyzygyPath value " + dir);
    e.send("isready");
    EXPECT_EQ(e.readTo("readyok", 5000), (std::vector<std::string>{
                                               "info string Syzygy path: KQvK.rtbm in " + dir + " is not used: not a regular file",
                                               "info string Found 1 tablebases",
                                               "readyok",
                                           }));
    EXPECT_EQ(e.quit(), 0);
}
