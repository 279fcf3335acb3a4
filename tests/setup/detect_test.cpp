// Finding the game files in fake home folders, and the folder browser's
// listing and moves.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "setup/detect.h"
#include "tests/setup/support.h"

namespace {

using namespace setup_test;

// Runs the scan with HOME at a fresh folder holding the given files (a name
// ending in '/' is a folder), from an empty working folder.
struct ScanResult {
    // The scan's chosen path, with the fake home's prefix shown as "~" by scan(); it keeps
    // whatever path the state held before the scan when nothing replaces it.
    std::string source;
    bool installer = false;
};

// Each test runs from a fresh, empty working folder under work_, because the scan also searches
// the working folder and stray files there would change what it picks.
class Scan : public ::testing::Test {
protected:
    void SetUp() override {
        // Saves the starting folder so TearDown can return to it; getcwd gives null for a path
        // longer than the 4096-byte buffer, and then setup fails.
        ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
        fs::create_directories(work_ / "cwd");
        // chdir changes the whole process's folder, so TearDown must undo it for later tests.
        ASSERT_EQ(chdir((work_ / "cwd").c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(chdir(cwd_), 0); }

    // before and before_installer seed the state as an earlier choice would, so a re-scan can be
    // checked against it.
    ScanResult scan(const std::vector<std::string>& files, const std::string& before = "", bool before_installer = false) {
        // Each call builds its own home, so files from one case of a table never reach the next.
        TempDir home;
        for (const std::string& f : files) {
            // A trailing '/' makes an empty folder: "Downloads/" makes Downloads exist but hold
            // nothing, and "vestrani3-data/" makes a folder with no rules file.
            if (f.back() == '/') {
                fs::create_directories(home / f);
            } else {
                write_file(home / f, "x");
            }
        }
        EnvGuard env;
        env.set("HOME", home.path().string());
        WizardState s;
        s.source_path = before;
        s.source_is_installer = before_installer;
        scan_for_game_files(s);
        // Paths under the fake home are given relative to it.
        std::string src = s.source_path;
        // rfind(prefix, 0) == 0 tests for a prefix: with home "/tmp/h", "/tmp/h/Downloads/a.exe"
        // becomes "~/Downloads/a.exe", while "/picked/folder" or "./a.exe" come back unchanged.
        if (src.rfind(home.path().string(), 0) == 0) src = "~" + src.substr(home.path().string().size());
        return {src, s.source_is_installer};
    }

    TempDir work_;
    char cwd_[4096]{};
};

TEST_F(Scan, FindsInstallersAndGameFolders) {
    struct Case {
        std::vector<std::string> files;
        std::string source;
        bool installer;
    } cases[] = {
        {{"Downloads/Setup_Vestrani_III_Ombrevels_Ascent_1.02.EXE"}, "~/Downloads/Setup_Vestrani_III_Ombrevels_Ascent_1.02.EXE", true},
        {{"Desktop/my_vestrani_iii_ombrevels_copy.exe"}, "~/Desktop/my_vestrani_iii_ombrevels_copy.exe", true},
        {{"setup_vestrani_3.exe"}, "~/setup_vestrani_3.exe", true},
        {{"Downloads/setup_vestrani_iii.exe"}, "~/Downloads/setup_vestrani_iii.exe", true},
        // Neither an ".exe" ending nor a prefix anywhere but at the start.
        {{"Downloads/setup_vestrani_iii.txt", "Downloads/old_setup_vestrani_3.exe", "Downloads/setup_vestrani.exe"}, "", false},
        // Downloads comes before the Desktop, installers before folders.
        {{"Desktop/setup_vestrani_3_b.exe", "Downloads/setup_vestrani_3_a.exe"}, "~/Downloads/setup_vestrani_3_a.exe", true},
        {{"Games/Vestrani3-Dirozode/DIROZODE.RUL", "Desktop/setup_vestrani_iii_x.exe"}, "~/Desktop/setup_vestrani_iii_x.exe", true},
        // Game folders: the folder itself is chosen, also for an "app" match.
        {{"Games/Vestrani3-Dirozode/app/DIROZODE.RUL"}, "~/Games/Vestrani3-Dirozode", false},
        {{"Games/Vestrani III - Ombrevels Ascent/Ombrevel.Rul"}, "~/Games/Vestrani III - Ombrevels Ascent", false},
        {{"Vaultly Games/Vestrani III Ombrevels Ascent/app/ombrevel.rul"}, "~/Vaultly Games/Vestrani III Ombrevels Ascent", false},
        {{"Vaultly Games/Vestrani III - Ombrevels Ascent/dirozode.rul"}, "~/Vaultly Games/Vestrani III - Ombrevels Ascent", false},
        {{"Games/Vaultly/Vestrani III Ombrevels Ascent/DiroZode.rul"}, "~/Games/Vaultly/Vestrani III Ombrevels Ascent", false},
        {{"vestrani3-data/dirozode.rul", "Games/Vaultly/Vestrani III Ombrevels Ascent/app/ombrevel.rul"},
         "~/Games/Vaultly/Vestrani III Ombrevels Ascent", false},
        // The rules file must be in the folder or its "app" folder, and a file.
        {{"vestrani3-data/data/dirozode.rul", "Games/Vestrani3-Dirozode/APP/dirozode.rul"}, "", false},
        {{"vestrani3-data/dirozode.rul.bak"}, "", false},
        {{"vestrani3-data/"}, "", false},
    };
    // The trace names the case by its first file, so a failure points to its row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files.front());
        const ScanResult r = scan(c.files);
        EXPECT_EQ(r.source, c.source);
        EXPECT_EQ(r.installer, c.installer);
    }
}

TEST_F(Scan, WorkingFolderIsSearchedAfterTheDesktop) {
    write_file("setup_vestrani_3_here.exe", "x");
    // With the Desktop present but empty and no Downloads, the installer in the working folder is
    // picked and reported with a "./" prefix; in the second scan the Desktop installer wins over
    // it.
    EXPECT_EQ(scan({"Desktop/"}).source, "./setup_vestrani_3_here.exe");
    EXPECT_EQ(scan({"Desktop/setup_vestrani_3_d.exe"}).source, "~/Desktop/setup_vestrani_3_d.exe");
}

TEST_F(Scan, WithoutHomeTheWorkingFolderStandsIn) {
    write_file("Downloads/setup_vestrani_iii_1.exe", "x");
    EnvGuard env;
    // With HOME unset, the working folder's own Downloads is searched, so the result is a "./"
    // path.
    env.set("HOME", std::nullopt);
    WizardState s;
    scan_for_game_files(s);
    EXPECT_EQ(s.source_path, "./Downloads/setup_vestrani_iii_1.exe");
    EXPECT_TRUE(s.source_is_installer);
}

// A re-scan keeps an earlier choice unless the first readable search folder
// holds an installer.
TEST_F(Scan, RescanKeepsAChoiceUnlessAnInstallerTurnsUp) {
    // Downloads is the first readable search folder and holds an installer, so the earlier choice
    // is replaced.
    EXPECT_EQ(scan({"Downloads/setup_vestrani_3.exe"}, "/picked/folder").source, "~/Downloads/setup_vestrani_3.exe");
    // Downloads exists but is empty, so neither the Desktop installer nor the game folder
    // displaces "/picked/folder", and installer stays false.
    ScanResult r = scan({"Downloads/", "Desktop/setup_vestrani_3.exe", "vestrani3-data/dirozode.rul"}, "/picked/folder");
    EXPECT_EQ(r.source, "/picked/folder");
    EXPECT_FALSE(r.installer);
    // Without a Downloads folder the Desktop is the first readable one.
    r = scan({"Desktop/setup_vestrani_3.exe"}, "/picked/folder");
    EXPECT_EQ(r.source, "~/Desktop/setup_vestrani_3.exe");
    EXPECT_TRUE(r.installer);
}

TEST(GameFolder, NeedsAReadableFolderWithTheRulesFile) {
    TempDir d;
    write_file(d / "g/OMBREVEL.RUL", "x");
    write_file(d / "file", "x");
    // The rules file is found in upper case ("OMBREVEL.RUL").
    EXPECT_TRUE(is_game_folder((d / "g").string()));
    EXPECT_FALSE(is_game_folder(""));
    EXPECT_FALSE(is_game_folder((d / "file").string()));
    EXPECT_FALSE(is_game_folder((d / "absent").string()));
    // The temporary folder holds the rules file only in its subfolder g, not directly, so it is
    // not a game folder.
    EXPECT_FALSE(is_game_folder(d.path().string()));
}

TEST(InstallerName, FoldsCaseAndNeedsTheEnding) {
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {
        {"setup_vestrani_iii_ombrevels_ascent_1.02_(28472).exe", true}, {"SETUP_VESTRANI_3.EXE", true},
        {"x_vestrani_iii_ombrevels.exe", true}, {"vestrani_iii_ombrevels.exe", true},
        {"setup_vestrani_iii.exe.part", false}, {"setup_vestrani_iii", false}, {"old_setup_vestrani_iii.exe", false},
        {"vestrani_iii_ombrevel.exe", false}, {"setup_vestrani_iii.ex", false},
    };
    // The streamed name labels which case failed.
    for (const Case& c : cases) EXPECT_EQ(is_installer_name(c.name), c.ok) << c.name;
}

std::vector<std::string> names(const WizardBrowser& b) {
    std::vector<std::string> n;
    // The "D " or "F " prefix lets one vector check both the kind and the order of the entries.
    for (const BrowserEntry& e : b.entries) n.push_back((e.is_dir ? "D " : "F ") + e.name);
    return n;
}

TEST(Browser, ListsFoldersThenFilesInByteOrder) {
    TempDir d;
    for (const char* dir : {"b", "A", ".config", "Zeta", "a b"}) fs::create_directories(d / dir);
    for (const char* file : {"z.exe", "a.txt", "B.EXE", ".hidden"}) write_file(d / file, "x");
    // A link to a folder is listed as a folder; the dangling link, the fifo and the dot-names
    // appear nowhere in the expected lists.
    fs::create_directory_symlink(d / "b", d / "link-to-b");
    fs::create_symlink(d / "absent", d / "dangling");
    ASSERT_EQ(mkfifo((d / "pipe").c_str(), 0600), 0);
    WizardBrowser b;
    b.open(d.path().string(), false);
    EXPECT_TRUE(b.is_open);
    // The parent entry comes first, then folders, then files, each in byte order, so upper-case
    // names come before lower-case ones ("Zeta" before "a b").
    EXPECT_EQ(names(b), (std::vector<std::string>{"D .. (Parent Folder)", "D A", "D Zeta", "D a b", "D b", "D link-to-b", "F B.EXE",
                                                  "F a.txt", "F z.exe"}));
    // Folder mode keeps the parent entry and the folders only.
    b.open(d.path().string(), true);
    EXPECT_TRUE(b.folder_mode);
    EXPECT_EQ(names(b), (std::vector<std::string>{"D .. (Parent Folder)", "D A", "D Zeta", "D a b", "D b", "D link-to-b"}));
    // An unreadable folder lists its parent entry only.
    b.path = (d / "absent").string();
    // A nonzero scroll checks that a refresh into an unreadable folder resets it to 0.
    b.scroll = 3;
    b.refresh();
    EXPECT_EQ(names(b), (std::vector<std::string>{"D .. (Parent Folder)"}));
    EXPECT_EQ(b.scroll, 0);
}

TEST(Browser, StartFallsBackToHomeThenRoot) {
    TempDir home;
    EnvGuard env;
    env.set("HOME", home.path().string());
    WizardBrowser b;
    // A start folder that does not exist falls back to HOME, and so does an empty one.
    b.open((home / "no/such").string(), false);
    EXPECT_EQ(b.path, home.path().string());
    b.open("", true);
    EXPECT_EQ(b.path, home.path().string());
    env.set("HOME", std::nullopt);
    // With HOME unset as well, the fallback is the root folder.
    b.open((home / "no/such").string(), false);
    EXPECT_EQ(b.path, "/");
}

TEST(Browser, ParentAndChildMoves) {
    WizardBrowser b;
    b.open("/", true);
    // The parent of "/" stays "/".
    b.enter_parent();
    EXPECT_EQ(b.path, "/");
    b.enter("usr");
    EXPECT_EQ(b.path, "/usr");
    b.enter("share");
    EXPECT_EQ(b.path, "/usr/share");
    b.enter_parent();
    EXPECT_EQ(b.path, "/usr");
    b.enter_parent();
    EXPECT_EQ(b.path, "/");
    // A relative path has no parent to climb to, and enter_parent lands on "/".
    b.path = "relative";
    b.enter_parent();
    EXPECT_EQ(b.path, "/");
}

}  // namespace
