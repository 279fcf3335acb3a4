/*
 * Tests of the preset reader. toskavel_preset_parse reads a small TOML-like text into a
 * toskavel_preset and stops at the first bad line, reporting its line and message.
 * toskavel_preset_to_settings maps a preset onto settings and falls back to the default size when
 * the size is out of range. toskavel_preset_load reads a file, writes warnings and a summary to
 * standard error, and fills a toskavel_run_config only after a parse that succeeds. The parser
 * returns 0 or 3 and the loader returns 0 or 1, and a last test checks parsed values against
 * Python's tomllib.
 */
#include "engine/start/preset.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/start/run_config.h"
#include "tests/support/files.h"

namespace {

// Bundles the parser's status, a fresh default preset owned on the heap, and a value-initialised
// error record for the messages below.
struct Parsed {
    toskavel_status status;
    std::unique_ptr<toskavel_preset> preset = std::make_unique<toskavel_preset>();
    toskavel_preset_error error{};
};

// Passes the data pointer and size rather than a C string, so a NUL byte inside the text reaches
// the parser instead of ending it.
Parsed parse(const std::string& text) {
    Parsed p;
    p.status = toskavel_preset_parse(text.data(), text.size(), p.preset.get(), &p.error);
    return p;
}

}  // namespace

// Empty text, blank lines and comment-only lines all give status 0 and the defaults: 640x480,
// scaling 0 (nearest), pause and music on, controller "claw-default", empty data and no unknown
// keys.
TEST(Preset, DefaultsForEmptyAndCommentOnlyTexts) {
    for (const char* text : {"", "\n\n", "# only a comment\n   \n\t# another\n"}) {
        Parsed p = parse(text);
        ASSERT_EQ(p.status, 0) << text;
        EXPECT_EQ(p.preset->width, 640);
        EXPECT_EQ(p.preset->height, 480);
        EXPECT_EQ(p.preset->scaling, 0);
        EXPECT_EQ(p.preset->pause_when_hidden, 1);
        EXPECT_EQ(p.preset->music, 1);
        EXPECT_STREQ(p.preset->controller, "claw-default");
        EXPECT_STREQ(p.preset->data, "");
        EXPECT_EQ(p.preset->unknown_count, 0);
        // Master and groups 0..17 on, "production-time" off.
        for (int i = 0; i < 19; ++i) EXPECT_EQ(p.preset->codepatch.words[i], 1u) << i;
        // The loop covers indices 0 to 18, which is 19 words, so word 19 is the only codepatch
        // word off by default.
        EXPECT_EQ(p.preset->codepatch.words[19], 0u);
        // No input class is selected by default, which is why the loader later prints
        // input=(none).
        for (int c = 0; c < TOSKAVEL_INPUT_CLASS_COUNT; ++c) EXPECT_EQ(p.preset->input.selected[c], 0u);
    }
}

TEST(Preset, ErrorTable) {
    const struct {
        const char* text;
        int32_t line;
        const char* message;
    } cases[] = {
        {"music = true # comment\n", 1, "music: expected true/false/on/off"},
        {"\n[]\n", 2, "empty table header"},
        {"[dis]play]\n", 1, "malformed table header"},
        {"[display\n", 1, "malformed table header"},
        {"just words\n", 1, "expected 'key = value'"},
        {" = 3\n", 1, "empty key"},
        {"mu sic = on\n", 1, "invalid character in key"},
        {"music =   \n", 1, "missing value"},
        {"data = \"a\"\ndata = \"b\"\n", 2, "duplicate key 'data'"},
        {"data = a\n", 1, "data: expected a \"quoted string\""},
        {"data = \"\n", 1, "data: expected a \"quoted string\""},
        {"data = \"a\"b\"\n", 1, "data: unexpected '\"' inside string"},
        {"scaling = \"nearest-neighbour\"\n", 1, "scaling: value too long"},
        {"scaling = \"linear\"\n", 1, "scaling: expected \"nearest\" or \"integer\""},
        {"resolution = [1]\n", 1, "resolution: expected two ints [w, h]"},
        {"resolution = [1, 2, 3]\n", 1, "resolution: expected two ints [w, h]"},
        {"resolution = [0, 480]\n", 1, "resolution: component 1 must be positive"},
        {"resolution = [640, -1]\n", 1, "resolution: component 2 must be positive"},
        {"resolution = [\"640\", 480]\n", 1, "resolution: component 1 is not an int"},
        {"resolution = [640, 2000000001]\n", 1, "resolution: component 2 is not an int"},
        {"resolution = 640x480\n", 1, "resolution: expected a [ list ]"},
        {"resolution = [640,,480]\n", 1, "resolution: empty list item"},
        {"resolution = [640, 480,]\n", 1, "resolution: trailing comma in list"},
        {"input = []\n", 1, "input: at least one class required"},
        {"input = [\"mouse,touch\"]\n", 1, "input: class must be a \"quoted string\""},
        {"input = [\"mouse\", \"pencil\"]\n", 1, "input: unknown class 'pencil'"},
        {"input = [\"a\x1b[2J\xc2\x9b\"]\n", 1, "input: unknown class 'a\\x1b[2J\\xc2\\x9b'"},
        {"input = [\"a\",\"a\",\"a\",\"a\",\"a\",\"a\",\"a\",\"a\",\"a\"]\n", 1, "input: too many list items"},
        {"codepatch.HP = off\n", 1, "unknown codepatch group 'HP'"},
        {"codepatch. = off\n", 1, "unknown codepatch group ''"},
        {"codepatch.hp = off\ncodepatch.hp = on\n", 2, "duplicate key 'codepatch.hp'"},
        {"codepatch.hp = 0\n", 1, "codepatch.hp: expected true/false/on/off"},
        {"codepatch_fixes = \"on\"\n", 1, "codepatch_fixes: expected true/false/on/off"},
        {"controller = \"0123456789012345678901234567890123\"\n", 1, "controller: value too long"},
    };
    // An unknown class holding control bytes is echoed with them escaped as \xNN, so the message
    // carries no raw terminal escape. "codepatch.HP" is unknown while "codepatch.hp" is a group,
    // because group names are compared with their case.
    for (const auto& c : cases) {
        Parsed p = parse(c.text);
        EXPECT_EQ(p.status, 3) << c.text;
        EXPECT_EQ(p.error.line, c.line) << c.text;
        EXPECT_STREQ(p.error.message, c.message) << c.text;
    }
}

TEST(Preset, NulInsideAStringIsAnError) {
    // The text is not NUL-terminated; a NUL inside a value would cut it.
    for (const char* key : {"data", "overlay", "rules", "campaigns", "controller"}) {
        const std::string text = std::string("# ok\n") + key + " = \"ab" + std::string(1, '\0') + "cd\"\n";
        Parsed p = parse(text);
        EXPECT_EQ(p.status, 3) << key;
        EXPECT_EQ(p.error.line, 2) << key;
        EXPECT_EQ(std::string(p.error.message), std::string(key) + ": NUL byte inside string");
    }
}

// CRLF line ends and a [display] header are accepted. Key names are matched with case, so "Music"
// is unknown, but the value "ON" and the class "Mouse" are read without case. A class given twice
// just stays selected.
TEST(Preset, ValuesAndUnknownKeys) {
    Parsed p = parse(
        "[display]\r\n"
        "resolution = [ 1280 , 720 ]\r\n"
        "scaling = \"integer\"\r\n"
        "Music = true\r\n"
        "music = ON\r\n"
        "pause_when_hidden = off\r\n"
        "input = [\"mouse\", \"Mouse\", \"touch\"]\r\n"
        "codepatch.hp = off\r\n"
        "codepatch_fixes = false\r\n"
        "data = \"/games/v3\"\r\n"
        "controller = \"pad\"\r\n"
        "other-key = 7\r\n");
    ASSERT_EQ(p.status, 0) << p.error.message;
    EXPECT_EQ(p.preset->width, 1280);
    EXPECT_EQ(p.preset->height, 720);
    EXPECT_EQ(p.preset->scaling, 1);
    EXPECT_EQ(p.preset->music, 1);
    EXPECT_EQ(p.preset->pause_when_hidden, 0);
    EXPECT_EQ(p.preset->input.selected[TOSKAVEL_INPUT_MOUSE], 1u);
    EXPECT_EQ(p.preset->input.selected[TOSKAVEL_INPUT_TOUCH], 1u);
    EXPECT_EQ(p.preset->input.selected[TOSKAVEL_INPUT_KEYBOARD], 0u);
    EXPECT_EQ(p.preset->codepatch.words[10], 0u);  // "hp" is group 9
    // Word 0 is off because codepatch_fixes = false. Group "hp" sits one word above its group
    // number because word 0 comes first.
    EXPECT_EQ(p.preset->codepatch.words[0], 0u);
    EXPECT_STREQ(p.preset->data, "/games/v3");
    EXPECT_STREQ(p.preset->controller, "pad");
    // Both unknown keys are kept in the order they appear. The loader test below shows the count
    // can grow past what is recorded.
    EXPECT_EQ(p.preset->unknown_count, 2);
    EXPECT_EQ(p.preset->unknown_recorded, 2);
    EXPECT_STREQ(p.preset->unknown_keys[0], "Music");
    EXPECT_STREQ(p.preset->unknown_keys[1], "other-key");
}

TEST(Preset, ErrorKeepsEarlierLinesAndNullArguments) {
    Parsed p = parse("music = off\nbad line\nscaling = \"integer\"\n");
    EXPECT_EQ(p.status, 3);
    EXPECT_EQ(p.preset->music, 0);
    EXPECT_EQ(p.preset->scaling, 0);

    toskavel_preset_error err;
    EXPECT_EQ(toskavel_preset_parse(nullptr, 0, p.preset.get(), &err), 3);
    EXPECT_EQ(err.line, 0);
    EXPECT_STREQ(err.message, "null argument");
    EXPECT_EQ(toskavel_preset_parse("", 0, nullptr, nullptr), 3);
}

TEST(Preset, SettingsKeepDefaultSizeOutsideRange) {
    // Each component may be at most 4096. A width of 5000 or a height of 4097 sends both back to
    // 640x480, while 4096x1 is kept.
    const struct {
        const char* text;
        int32_t w, h;
    } cases[] = {
        {"resolution = [5000, 480]\n", 640, 480},
        {"resolution = [4096, 1]\n", 4096, 1},
        {"resolution = [800, 4097]\n", 640, 480},
    };
    for (const auto& c : cases) {
        Parsed p = parse(c.text);
        ASSERT_EQ(p.status, 0) << c.text;
        toskavel_settings s;
        toskavel_preset_to_settings(p.preset.get(), &s);
        EXPECT_EQ(s.width, c.w) << c.text;
        EXPECT_EQ(s.height, c.h) << c.text;
    }
    toskavel_settings s;
    // A null preset yields the default settings. Only scaling values 0 and 1 have names, so 2
    // gives a null name.
    toskavel_preset_to_settings(nullptr, &s);
    EXPECT_EQ(s.width, 640);
    EXPECT_STREQ(s.controller, "claw-default");
    EXPECT_STREQ(toskavel_preset_scaling_name(1), "integer");
    EXPECT_EQ(toskavel_preset_scaling_name(2), nullptr);
    EXPECT_EQ(toskavel_scaling_is_integer(1), 1);
    EXPECT_EQ(toskavel_scaling_is_integer(0), 0);
}

TEST(Preset, LoaderReportsAndFillsRunConfig) {
    toskavel_test::TempDir dir;
    std::string text;
    // There are 17 unknown keys. The loader names unknown_0 through unknown_15, which is 16 keys,
    // and folds the 17th into "1 more unknown key(s)".
    for (int i = 0; i < 17; ++i) text += "unknown_" + std::to_string(i) + " = 1\n";
    text += "resolution = [800, 600]\npause_when_hidden = off\n";
    toskavel_test::write_file(dir / "p.toml", text);
    std::string path = (dir / "p.toml").string();

    toskavel_run_config cfg{};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(toskavel_preset_load(path.c_str(), &cfg), 0);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("toskavel: warning: unknown preset key 'unknown_15'\n"), std::string::npos);
    EXPECT_EQ(err.find("'unknown_16'"), std::string::npos);
    EXPECT_NE(err.find("toskavel: warning: 1 more unknown key(s)\n"), std::string::npos);
    EXPECT_NE(err.find("toskavel: preset '" + path +
                       "': 800x600 nearest scaling, pause_when_hidden=off, codepatch_fixes=on\n"),
              std::string::npos);
    // This summary line lists values the parser reads that the run config does not take yet.
    EXPECT_NE(err.find("toskavel: preset (not wired yet): music=on input=(none) data='' overlay='' rules='' "
                       "campaigns='' controller='claw-default'\n"),
              std::string::npos);
    EXPECT_EQ(cfg.logical_width, 800);
    EXPECT_EQ(cfg.logical_height, 600);
    EXPECT_EQ(cfg.pause_when_hidden, 0u);
    EXPECT_EQ(cfg.preset_loaded, 1u);
    // The run config's switches come from the codepatch words: master on, word 19 off by default.
    EXPECT_EQ(cfg.switches[0], 1u);
    EXPECT_EQ(cfg.switches[19], 0u);

    toskavel_test::write_file(dir / "bad.toml", "scaling = \"integer\"\nresolution = [1]\n");
    toskavel_run_config untouched{};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(toskavel_preset_load((dir / "bad.toml").c_str(), &untouched), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "toskavel: preset error at line 2: resolution: expected two ints [w, h]\n");
    EXPECT_EQ(untouched.preset_loaded, 0u);
    EXPECT_EQ(untouched.scaling, 0);

    ::testing::internal::CaptureStderr();
    // A missing file is reported with the system's reason text. A null path returns 1 as well.
    EXPECT_EQ(toskavel_preset_load((dir / "missing.toml").c_str(), &untouched), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "toskavel: cannot read preset '" + (dir / "missing.toml").string() + "': No such file or directory\n");
    EXPECT_EQ(toskavel_preset_load(nullptr, &untouched), 1);
}

TEST(Preset, LoaderRefusesWhatIsNoPresetFile) {
    // A folder, a pipe without a writer (a blocking open would wait for
    // ever) and a sparse file of 3 GiB (nothing is allocated for it): each
    // gives the loader's own line with the reason and 1, never an abort.
    toskavel_test::TempDir dir;
    std::filesystem::create_directory(dir / "folder.toml");
    ASSERT_EQ(mkfifo((dir / "fifo.toml").c_str(), 0600), 0);
    toskavel_test::write_file(dir / "huge.toml", "");
    // 3 << 30 is 3221225472, the size that the expected message quotes.
    std::filesystem::resize_file(dir / "huge.toml", uint64_t{3} << 30);
    // The first file is exactly the byte limit and the second is one byte over it. Both hold only
    // newlines, so the only possible fault is their size.
    toskavel_test::write_file(dir / "limit.toml", std::string(TOSKAVEL_PRESET_MAX_BYTES, '\n'));
    toskavel_test::write_file(dir / "over.toml", std::string(TOSKAVEL_PRESET_MAX_BYTES + 1, '\n'));
    const std::string limit = std::to_string(TOSKAVEL_PRESET_MAX_BYTES);
    const struct {
        const char* name;
        std::string why;
    } cases[] = {
        {"folder.toml", "not a regular file"},
        {"fifo.toml", "not a regular file"},
        {"huge.toml", "too large: 3221225472 bytes, at most " + limit},
        {"over.toml", "too large: " + std::to_string(TOSKAVEL_PRESET_MAX_BYTES + 1) + " bytes, at most " + limit},
    };
    for (const auto& [name, why] : cases) {
        toskavel_run_config cfg{};
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(toskavel_preset_load((dir / name).c_str(), &cfg), 1) << name;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "toskavel: cannot read preset '" + (dir / name).string() + "': " + why + "\n");
        EXPECT_EQ(cfg.preset_loaded, 0u);
    }
    toskavel_run_config cfg{};
    ::testing::internal::CaptureStderr();
    // A file of exactly TOSKAVEL_PRESET_MAX_BYTES loads with status 0. Its standard error is
    // captured only to be dropped.
    EXPECT_EQ(toskavel_preset_load((dir / "limit.toml").c_str(), &cfg), 0);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(cfg.preset_loaded, 1u);
}

// Texts inside the subset shared with TOML read the same as Python's own
// TOML reader reads them.
TEST(Preset, AgreesWithPythonTomllib) {
    // The test is skipped when python3 is not at that exact path, because the command below runs
    // it by that path.
    if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/python3";
    const char* texts[] = {
        "resolution = [1024, 768]\nscaling = \"integer\"\nmusic = false\n",
        "[display]\nresolution = [ 320 ,200 ]\n[audio]\nmusic = true\ncodepatch.hp = false\n",
        "input = [\"mouse\", \"keyboard\"]\ndata = \"/srv/game data\"\npause_when_hidden = true\n",
    };
    toskavel_test::TempDir dir;
    for (const char* text : texts) {
        toskavel_test::write_file(dir / "p.toml", text);
        // The script flattens tables, so [display] and [audio] keys become top-level and
        // codepatch.hp becomes the key "codepatch.hp". Its fallbacks match the parser's defaults:
        // 640 480 nearest, music, pause and hp 1, and "-" for no input. It prints one
        // space-separated line.
        std::string script =
            "import sys,tomllib\n"
            "d=tomllib.load(open(sys.argv[1],'rb'))\n"
            "flat={}\n"
            "for k,v in d.items():\n"
            "  if isinstance(v,dict):\n"
            "    for k2,v2 in v.items():\n"
            "      if isinstance(v2,dict):\n"
            "        for k3,v3 in v2.items(): flat[k2+'.'+k3]=v3\n"
            "      else: flat[k2]=v2\n"
            "  else: flat[k]=v\n"
            "r=flat.get('resolution',[640,480])\n"
            "print(r[0],r[1],flat.get('scaling','nearest'),int(flat.get('music',True)),"
            "int(flat.get('pause_when_hidden',True)),int(flat.get('codepatch.hp',True)),"
            "flat.get('data',''),','.join(flat.get('input',[])) or '-')\n";
        toskavel_test::write_file(dir / "t.py", script);
        std::string cmd = "/usr/bin/python3 " + (dir / "t.py").string() + " " + (dir / "p.toml").string();
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
        ASSERT_TRUE(pipe);
        char buf[512] = {};
        // A single fread of at most 511 bytes. The buffer is zeroed, and the string is built from
        // the count that was actually read.
        size_t n = fread(buf, 1, sizeof buf - 1, pipe.get());
        std::string python(buf, n);

        Parsed p = parse(text);
        ASSERT_EQ(p.status, 0) << p.error.message;
        // Builds the same line from the parsed preset: the scaling name, words[10] for group hp,
        // and the selected classes joined in enum order. The two lines must match exactly,
        // including the newline that print adds.
        std::string ours = std::to_string(p.preset->width) + " " + std::to_string(p.preset->height) + " " +
                           toskavel_preset_scaling_name(p.preset->scaling) + " " + std::to_string(p.preset->music) +
                           " " + std::to_string(p.preset->pause_when_hidden) + " " +
                           std::to_string(p.preset->codepatch.words[10]) + " " + p.preset->data + " ";
        std::string classes;
        for (int c = 0; c < TOSKAVEL_INPUT_CLASS_COUNT; ++c)
            if (p.preset->input.selected[c])
                classes += std::string(classes.empty() ? "" : ",") + toskavel_input_class_name(c);
        ours += classes.empty() ? "-" : classes;
        EXPECT_EQ(ours + "\n", python) << text;
    }
}
