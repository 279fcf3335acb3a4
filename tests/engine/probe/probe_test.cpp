// The hardware probe on synthetic /proc and /sys trees (one table row per
// case), and its JSON report: the exact layout, escaping that keeps every
// report valid UTF-8 JSON (checked by Python's json module), and the writers.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/start/input_class.h"
#include "engine/probe/probe.h"
#include "tests/support/files.h"
#include "tests/support/json_check.h"

namespace {

using namespace toskavel_test;
namespace fs = std::filesystem;

// The two class numberings cannot be mixed up.
static_assert(!std::is_invocable_v<decltype(&toskavel_probe_input_class_name), toskavel_input_class>);
// Neither the start code's toskavel_input_class nor a plain int32_t converts to the parameter, so
// every caller must pass a toskavel_probe_input_class, as InitAndNames does with its cast.
static_assert(!std::is_invocable_v<decltype(&toskavel_probe_input_class_name), int32_t>);

// Reads the synthetic tree as if root were the machine's /, so files go under root/proc and
// root/sys; missing files are not an error, and the read must return OK.
toskavel_probe probe_tree(const TempDir& root) {
    toskavel_probe p;
    toskavel_probe_init(&p);
    EXPECT_EQ(toskavel_probe_read_linux(&p, root.str().c_str()), TOSKAVEL_OK);
    return p;
}

std::string report(const toskavel_probe& p) {
    // One buffer of the largest report size, shared by all calls; the length check shows that the
    // writer ends the text with a terminator and reports the length without it.
    static char buf[TOSKAVEL_PROBE_REPORT_MAX];
    uint64_t n = 0;
    EXPECT_EQ(toskavel_probe_write_json(&p, buf, sizeof buf, &n), TOSKAVEL_OK);
    EXPECT_EQ(std::strlen(buf), n);
    return std::string(buf, n);
}

TEST(Probe, InitAndNames) {
    toskavel_probe p;
    // 0x55 in every byte shows that init sets these fields whatever the record held before.
    std::memset(&p, 0x55, sizeof p);
    toskavel_probe_init(&p);
    EXPECT_STREQ(p.arch, "unknown");
    EXPECT_EQ(p.cores, 0);
    EXPECT_EQ(p.gpu_count, 0);
    // init accepts a null record, while read_linux refuses a null record with INVALID.
    toskavel_probe_init(nullptr);
    EXPECT_EQ(toskavel_probe_read_linux(nullptr, nullptr), TOSKAVEL_INVALID);
    // Names in the enum's order, 0 to 5, with unknown last.
    const char* names[] = {"keyboard", "mouse", "touch", "pen", "joystick", "unknown"};
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_STREQ(toskavel_probe_input_class_name(static_cast<toskavel_probe_input_class>(i)), names[i]);
#if defined(__aarch64__)
    // The compiled target decides the expected name; other targets check nothing here.
    EXPECT_STREQ(toskavel_probe_host_arch(), "aarch64");
#elif defined(__x86_64__)
    EXPECT_STREQ(toskavel_probe_host_arch(), "x86_64");
#endif
}

TEST(Probe, ProcessorTable) {
    struct Case {
        const char* name;
        std::string cpuinfo;
        const char* arch;
        const char* model;
        int32_t cores;
    } cases[] = {
        {"x86-64",
         "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel\t\t: 158\nmodel name\t: Intel(R) Core(TM) i5  \n"
         "flags\t\t: fpu vme lm nx\n\nprocessor\t: 1\r\nvendor_id\t: GenuineIntel\r\n"
         "model name\t: second\r\nflags\t\t: fpu lm\r\n",
         "x86_64", "Intel(R) Core(TM) i5", 2},
        {"x86 without lm", "processor : 0\nvendor_id : AuthenticAMD\nflags : fpu lmx xlm alm\n", "x86", "", 1},
        {"arm 7", "processor : 0\nCPU implementer : 0x41\nCPU architecture: 7\n", "arm", "", 1},
        {"arm 8", "processor : 0\nprocessor : 1\nprocessor : 2\nprocessor : 3\nCPU architecture: 8\n", "aarch64", "",
         4},
        {"implementer only", "CPU implementer : 0x41\n", "arm", "", 0},
        {"not a number", "CPU architecture: AArch64\n", "arm", "", 0},
        {"hardware before model", "processor : 0\nCPU architecture: 8\nHardware\t: X\nModel\t: Y\n", "aarch64", "X", 1},
        {"empty hardware", "Hardware :\nModel : Raspberry Pi 4\nModel : later\n", "unknown", "Raspberry Pi 4", 0},
        {"model name in any case", "Model Name : first pass\nHardware : X\n", "unknown", "first pass", 0},
        {"upper-case Processor", "Processor\t: ARMv7 Processor rev 10\nProcessor no colon\n", "unknown", "", 1},
        {"only model name", "MODEL NAME : Shouting CPU\n", "unknown", "Shouting CPU", 0},
        {"long model", "model name : " + std::string(200, 'm') + "\n", "unknown", nullptr, 0},
    };
    // Rows show: vendor_id with the whole word lm in flags gives x86_64, without it x86; CPU
    // architecture 8 gives aarch64, while 7, an implementer alone or a non-number gives arm; cores
    // count processor lines that have a colon, in either case; the model is the first non-empty
    // Hardware, Model or model name value (model name in any case, the x86 numeric model line not
    // taken), trimmed at the end and cut to 127 characters.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        write_file(root / "proc/cpuinfo", c.cpuinfo);
        toskavel_probe p = probe_tree(root);
        EXPECT_STREQ(p.arch, c.arch);
        // A null model in the table means the 200-m name cut to 127 characters.
        EXPECT_EQ(std::string(p.model), c.model ? std::string(c.model) : std::string(127, 'm'));
        EXPECT_EQ(p.cores, c.cores);
    }
}

TEST(Probe, MemoryTable) {
    struct Case {
        const char* meminfo;
        uint64_t kib;
        uint32_t low;
    } cases[] = {
        {"MemTotal:        1048576 kB\nMemFree: 5 kB\n", 1048576, 1},
        {"MemTotal:        1048577 kB\n", 1048577, 0},
        {"MemFree: 5 kB\nMemTotal: 1 kB\nMemTotal: 9 kB\n", 1, 1},
        {"MemTotal: 0 kB\n", 0, 0},
        {"MemFree: 5 kB\n", 0, 0},
        {"memtotal: 16315240 kB\r\n", 16315240, 0},
        {"MemTotal: 99999999999999999999999 kB\n", UINT64_MAX, 0},
    };
    // MemTotal is matched in any case and only its first line counts (1, not 9); CR is tolerated,
    // a missing line leaves 0, and a value too large for 64 bits is held at UINT64_MAX. low_ram is
    // set for a non-zero total up to 1048576 KiB: 1048576 is low, while 1048577 and 0 are not.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meminfo);
        TempDir root;
        write_file(root / "proc/meminfo", c.meminfo);
        toskavel_probe p = probe_tree(root);
        EXPECT_EQ(p.ram_total_kib, c.kib);
        EXPECT_EQ(p.low_ram, c.low);
    }
}

TEST(Probe, OnlyMeminfo) {
    TempDir root;
    write_file(root / "proc/meminfo", "MemTotal: 2048 kB\n");
    // With only meminfo present, every other field keeps the value init gave it.
    toskavel_probe p = probe_tree(root);
    EXPECT_STREQ(p.arch, "unknown");
    EXPECT_STREQ(p.model, "");
    EXPECT_EQ(p.cores, 0);
    EXPECT_EQ(p.ram_total_kib, 2048u);
    EXPECT_EQ(p.gpu_count, 0);
    for (int32_t n : p.input_counts) EXPECT_EQ(n, 0);
}

TEST(Probe, TextsGiveWhatTheFilesGive) {
    const std::string cpuinfo = "processor : 0\nvendor_id : X\nflags : lm\nmodel name : Text CPU\nprocessor : 1\n";
    const std::string meminfo = "MemTotal: 4096 kB\n";
    const std::string devices = "N: Name=\"Touch Screen\"\nH: Handlers=kbd event0\n\nH: Handlers=mouse0\n";
    TempDir root;
    write_file(root / "proc/cpuinfo", cpuinfo);
    write_file(root / "proc/meminfo", meminfo);
    write_file(root / "proc/bus/input/devices", devices);
    const toskavel_probe from_files = probe_tree(root);
    toskavel_probe p;
    toskavel_probe_init(&p);
    // The same three texts are handed over in memory, in the order cpuinfo, meminfo, devices, each
    // with its length.
    const toskavel_probe_linux_texts texts = {cpuinfo.data(), cpuinfo.size(), meminfo.data(),
                                              meminfo.size(), devices.data(), devices.size()};
    ASSERT_EQ(toskavel_probe_parse_linux(&p, &texts), TOSKAVEL_OK);
    // The result is byte for byte the same record as reading the files.
    EXPECT_EQ(std::memcmp(&p, &from_files, sizeof p), 0);
    EXPECT_STREQ(p.model, "Text CPU");
    EXPECT_EQ(p.cores, 2);
    EXPECT_EQ(p.ram_total_kib, 4096u);
    // A text not given leaves its fields as they were.
    toskavel_probe q;
    toskavel_probe_init(&q);
    // With the cpuinfo and devices texts null, only the memory fields change.
    const toskavel_probe_linux_texts only_memory = {nullptr, 0, meminfo.data(), meminfo.size(), nullptr, 0};
    ASSERT_EQ(toskavel_probe_parse_linux(&q, &only_memory), TOSKAVEL_OK);
    EXPECT_STREQ(q.arch, "unknown");
    EXPECT_EQ(q.cores, 0);
    EXPECT_EQ(q.ram_total_kib, 4096u);
    // Either pointer null is INVALID.
    EXPECT_EQ(toskavel_probe_parse_linux(nullptr, &texts), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_probe_parse_linux(&q, nullptr), TOSKAVEL_INVALID);
}

TEST(Probe, InputDeviceTable) {
    struct Case {
        const char* name;
        const char* devices;
        int32_t counts[5];  // keyboard, mouse, touch, pen, joystick
    } cases[] = {
        {"keyboard", "I: Bus=0011\nN: Name=\"AT Keyboard\"\nH: Handlers=sysrq kbd event0 leds \n", {1, 0, 0, 0, 0}},
        {"mouse and joystick", "N: Name=\"Pad\"\nH: Handlers=mouse0 event3 js0\n", {0, 1, 0, 0, 1}},
        {"pen by name", "N: Name=\"Wacom Pen\"\nH: Handlers=event5\n", {0, 0, 0, 1, 0}},
        {"touch by property", "N: Name=\"Panel\"\nB: PROP=2\n", {0, 0, 1, 0, 0}},
        {"property without bit 1", "B: PROP=5\n", {0, 0, 0, 0, 0}},
        {"wide property", "B: PROP=1000000000000000000000003\n", {0, 0, 1, 0, 0}},
        {"touchscreen name", "N: Name=\"ELAN TouchScreen\"\n", {0, 0, 1, 0, 0}},
        {"touch screen name", "N: Name=\"Some Touch Screen\"\n", {0, 0, 1, 0, 0}},
        {"stylus", "N: Name=\"stylus\"\n", {0, 0, 0, 1, 0}},
        {"pen inside a word", "N: Name=\"Openpad\"\n", {0, 0, 0, 0, 0}},
        {"pen at start", "N: Name=\"Pen tablet\"\n", {0, 0, 0, 1, 0}},
        {"handler words", "H: Handlers=mous mousx js jsx js1 Kbd k mice\n", {0, 0, 0, 0, 1}},
        {"tab between words", "H: Handlers=mouse\tkbd\n", {1, 1, 0, 0, 0}},
        {"two blocks, CRLF", "H: Handlers=kbd\r\n\r\nH: Handlers=kbd mouse1\r\n", {2, 1, 0, 0, 0}},
        {"empty blocks", "\n\n\nH: Handlers=js2\n\n\n", {0, 0, 0, 0, 1}},
        {"one device in many classes",
         "N: Name=\"Wacom touchscreen pen\"\nH: Handlers=kbd mouse2 js3\nB: PROP=2\n",
         {1, 1, 1, 1, 1}},
    };
    // Devices are blocks split by blank lines (LF or CRLF), and each class counts at most once per
    // block. In Handlers, kbd (exact case) means keyboard, mouse alone or with digits means mouse,
    // and js with digits means joystick; mous, mousx, Kbd and mice count as nothing. Touch comes
    // from bit 1 of the hex PROP mask or a touchscreen or touch screen name in any case; pen comes
    // from stylus or a word starting with pen, not pen inside a word.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        write_file(root / "proc/bus/input/devices", c.devices);
        toskavel_probe p = probe_tree(root);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(p.input_counts[i], c.counts[i]) << i;
    }
}

TEST(Probe, GraphicsAdapters) {
    TempDir root;
    const fs::path drm = root / "sys/class/drm";
    struct Card {
        const char* name;
        const char* vendor;  // null: no vendor file
    } cards[] = {
        {"card0", "0x10DE\n"}, {"card1", "0x8086"},          {"card2", "0xabcd\n"},    {"card10", "0x1002 trailing"},
        {"card3", "\n"},       {"card4", nullptr},           {"card5", "0x1af4"},      {"card6", "0x1b36"},
        {"card7", "0x15ad"},   {"card0-HDMI-A-1", "0x8086"}, {"renderD128", "0x8086"}, {"card", "0x8086"},
    };
    for (const Card& c : cards) {
        fs::create_directories(drm / c.name / "device");
        if (c.vendor) write_file(drm / c.name / "device/vendor", c.vendor);
    }
    // Nine card folders: the first eight the folder lists are taken.
    std::vector<std::string> listed;
    // Lists the folder with the probe's name rule, card plus one or more digits and nothing else,
    // so card0-HDMI-A-1, renderD128 and the bare card are left out.
    DIR* d = opendir(drm.c_str());
    ASSERT_NE(d, nullptr);
    while (const dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n.size() > 4 && n.rfind("card", 0) == 0 && n.find_first_not_of("0123456789", 4) == std::string::npos)
            listed.push_back(n);
    }
    closedir(d);
    // card0 to card7 and card10 make nine.
    ASSERT_EQ(listed.size(), 9u);
    // The first eight in readdir's order are the ones the probe takes; sorting them by name as
    // strings gives the order of p.gpus.
    listed.resize(8);
    std::sort(listed.begin(), listed.end());
    struct Expect {
        const char* id;
        const char* name;
    };
    // Vendor ids come out lower-cased with trailing text dropped, known ids get a name and others
    // "unknown"; card3 (empty vendor file) and card4 (no vendor file) have no row, since the probe
    // skips them.
    const std::pair<std::string, Expect> table[] = {
        {"card0", {"0x10de", "NVIDIA"}},
        {"card1", {"0x8086", "Intel"}},
        {"card2", {"0xabcd", "unknown"}},
        {"card10", {"0x1002", "AMD"}},
        {"card5", {"0x1af4", "Red Hat (virtio-gpu)"}},
        {"card6", {"0x1b36", "Red Hat (QXL)"}},
        {"card7", {"0x15ad", "VMware"}},
    };
    std::vector<Expect> expected;
    for (const std::string& n : listed) {
        for (const auto& [card, e] : table) {
            if (card == n) expected.push_back(e);
        }
    }
    toskavel_probe p = probe_tree(root);
    ASSERT_EQ(p.gpu_count, static_cast<int32_t>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_STREQ(p.gpus[i].vendor_id, expected[i].id) << i;
        EXPECT_STREQ(p.gpus[i].name, expected[i].name) << i;
    }
    // card10 sorts before card2 when both are taken.
    const auto at10 = std::find(listed.begin(), listed.end(), "card10");
    const auto at2 = std::find(listed.begin(), listed.end(), "card2");
    if (at10 != listed.end() && at2 != listed.end()) {
        EXPECT_LT(at10, at2);
    }
}

TEST(Probe, LongRootsAndMissingFilesLeaveFields) {
    // A root of 601 characters still returns OK but reads nothing, so cores keeps the 3 set
    // beforehand and arch stays unknown.
    const std::string root = "/" + std::string(600, 'r');
    toskavel_probe p;
    toskavel_probe_init(&p);
    p.cores = 3;
    EXPECT_EQ(toskavel_probe_read_linux(&p, root.c_str()), TOSKAVEL_OK);
    EXPECT_EQ(p.cores, 3);
    EXPECT_STREQ(p.arch, "unknown");
    TempDir empty;
    // An empty root is not an error either; with no meminfo the RAM total stays 0.
    p = probe_tree(empty);
    EXPECT_EQ(p.ram_total_kib, 0u);
}

TEST(Probe, FilesUpToOneMebibyte) {
    struct Case {
        size_t size;
        bool read;
    } cases[] = {{4095, true}, {4096, true}, {(1u << 20) - 1, true}, {1u << 20, false}, {(1u << 20) + 5000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        TempDir root;
        std::string text = "MemTotal: 77 kB\n";
        // The MemTotal line comes first, and '#' pads it to the case's exact size.
        text.resize(c.size, '#');
        write_file(root / "proc/meminfo", text);
        EXPECT_EQ(probe_tree(root).ram_total_kib, c.read ? 77u : 0u);
    }
}

TEST(Probe, GameControllerDbCandidates) {
    TempDir root;
    char out[512];
    // With no candidate under root, the search reports NOT_FOUND.
    EXPECT_EQ(toskavel_probe_locate_gamecontrollerdb(root.str().c_str(), out, sizeof out), TOSKAVEL_NOT_FOUND);
    write_file(root / "usr/share/gamecontrollerdb/gamecontrollerdb.txt", "x");
    ASSERT_EQ(toskavel_probe_locate_gamecontrollerdb(root.str().c_str(), out, sizeof out), TOSKAVEL_OK);
    EXPECT_EQ(std::string(out), (root / "usr/share/gamecontrollerdb/gamecontrollerdb.txt").string());
    // Once usr/share/toskavel also holds the file, it wins over usr/share/gamecontrollerdb.
    write_file(root / "usr/share/toskavel/gamecontrollerdb.txt", "x");
    ASSERT_EQ(toskavel_probe_locate_gamecontrollerdb(root.str().c_str(), out, sizeof out), TOSKAVEL_OK);
    EXPECT_EQ(std::string(out), (root / "usr/share/toskavel/gamecontrollerdb.txt").string());
    // A 10-byte output cannot hold the found path, giving OVERRUN.
    EXPECT_EQ(toskavel_probe_locate_gamecontrollerdb(root.str().c_str(), out, 10), TOSKAVEL_OVERRUN);
}

// The exact text the writer must give for example_record: two-space indents, one GPU object per
// line, booleans as true or false, and a final line feed.
const char* kPartExample = R"({
  "schema": "toskavel-probe/1",
  "cpu": {
    "arch": "aarch64",
    "model": "",
    "cores": 4
  },
  "ram": {
    "total_kib": 1048576,
    "low_ram": true
  },
  "gpus": [
    { "vendor_id": "0x8086", "name": "Intel" }
  ],
  "input_classes": {
    "keyboard": 1,
    "mouse": 1,
    "touch": 0,
    "pen": 0,
    "joystick": 0
  },
  "sdl": {
    "present": true,
    "renderers": [ "opengles2" ],
    "opengles2_available": true,
    "displays": [
      { "index": 0, "width": 640, "height": 480, "rotation": 0 }
    ],
    "controllers": 0,
    "touch_devices": 0
  }
}
)";

// Fills the record to match kPartExample; model, controllers and touch_devices keep init's empty
// and zero values.
toskavel_probe example_record() {
    toskavel_probe p;
    toskavel_probe_init(&p);
    std::strcpy(p.arch, "aarch64");
    p.cores = 4;
    p.ram_total_kib = 1048576;
    p.low_ram = 1;
    p.gpu_count = 1;
    std::strcpy(p.gpus[0].vendor_id, "0x8086");
    std::strcpy(p.gpus[0].name, "Intel");
    p.input_counts[0] = p.input_counts[1] = 1;
    p.sdl_present = 1;
    p.renderer_count = 1;
    std::strcpy(p.renderers[0], "opengles2");
    p.opengles2 = 1;
    p.display_count = 1;
    // The four display fields in order: index, width, height, rotation.
    p.displays[0] = {0, 640, 480, 0};
    return p;
}

TEST(ProbeReport, LayoutOfTheExample) { EXPECT_EQ(report(example_record()), kPartExample); }

TEST(ProbeReport, WithoutSdlAndWithEmptyAndLongerLists) {
    toskavel_probe p = example_record();
    // Without SDL the sdl object holds only present: false, and no renderers key is written.
    p.sdl_present = 0;
    std::string r = report(p);
    EXPECT_NE(r.find("  \"sdl\": {\n    \"present\": false\n  }\n}\n"), std::string::npos) << r;
    EXPECT_EQ(r.find("renderers"), std::string::npos);
    p.sdl_present = 1;
    p.gpu_count = 0;
    p.renderer_count = 2;
    std::strcpy(p.renderers[1], "software");
    p.display_count = 2;
    p.displays[1] = {1, 0, 0, -1};
    // Empty gpus are written as [], several renderers go on one line separated by comma-space, and
    // each display gets its own line with commas between them.
    r = report(p);
    EXPECT_NE(r.find("  \"gpus\": [],\n"), std::string::npos) << r;
    EXPECT_NE(r.find("    \"renderers\": [ \"opengles2\", \"software\" ],\n"), std::string::npos) << r;
    EXPECT_NE(r.find("      { \"index\": 0, \"width\": 640, \"height\": 480, \"rotation\": 0 },\n"
                     "      { \"index\": 1, \"width\": 0, \"height\": 0, \"rotation\": -1 }\n    ],\n"),
              std::string::npos)
        << r;
    p.renderer_count = 0;
    p.display_count = 0;
    r = report(p);
    EXPECT_NE(r.find("\"renderers\": [],\n"), std::string::npos);
    EXPECT_NE(r.find("\"displays\": [],\n"), std::string::npos);
}

TEST(ProbeReport, EveryTextIsValidJson) {
    // Each model text and the string Python must decode from the report.
    struct Case {
        std::string model;
        const char* decoded;  // as Python's json.dumps(ensure_ascii=True) shows it
    } cases[] = {
        {"quote \" and \\ and\ttab", R"("quote \" and \\ and\ttab")"},
        {"ctl \x01\x08\x0c\x0a\x0d\x1f\x7f", R"("ctl \u0001\b\f\n\r\u001f\u007f")"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xae", R"("caf\u00e9 \u20ac \ud83c\udfae")"},
        {"bad \xff \x80 \xc0\x80 \xe2\x82 \xed\xa0\x80 \xf4\x90\x80\x80",
         R"("bad \u00ff \u0080 \u00c0\u0080 \u00e2\u0082 \u00ed\u00a0\u0080 \u00f4\u0090\u0080\u0080")"},
        {"end \xe2", R"("end \u00e2")"},
    };
    // One folder is reused, and each case's write replaces report.json.
    TempDir dir;
    // The report's own bytes: DEL and the bytes of broken sequences escaped.
    {
        toskavel_probe p = example_record();
        // The é sequence c3 a9 is copied as raw bytes, not escaped.
        std::strcpy(p.model, "a\x7f\xff\xc3\xa9");
        EXPECT_NE(report(p).find("\"model\": \"a\\u007f\\u00ff\xc3\xa9\",\n"), std::string::npos) << report(p);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decoded);
        toskavel_probe p = example_record();
        // The same text goes into the model, a GPU name and a renderer, so the escaping of all
        // three string fields is checked.
        std::strcpy(p.model, c.model.c_str());
        std::strcpy(p.gpus[0].name, c.model.c_str());
        std::strcpy(p.renderers[0], c.model.c_str());
        const fs::path file = dir / "report.json";
        ASSERT_EQ(toskavel_probe_write_json_file(&p, file.c_str()), TOSKAVEL_OK);
        // The decoded column is compared with the canonical re-encoding that the checker returns
        // for the file.
        JsonCheck j = check_json_file(file);
        ASSERT_TRUE(j.ok) << j.error;
        EXPECT_NE(j.canonical.find(std::string("\"model\": ") + c.decoded), std::string::npos) << j.canonical;
        EXPECT_NE(j.canonical.find(std::string("\"renderers\": [") + c.decoded + "]"), std::string::npos);
    }
}

// A processor model holding C1 controls (NEL, CSI, the first and the last)
// as UTF-8, read from a probe root: the report carries none of them as raw
// bytes, a terminal showing it acts on nothing, and Python's json still
// decodes the very code points; U+00A0 right after them stays as it is.
TEST(ProbeReport, C1ControlsFromTheMachineAreEscaped) {
    TempDir root;
    write_file(root / "proc/cpuinfo",
               "processor\t: 0\nmodel name\t: Fast \xc2\x85 CPU \xc2\x9b"
               "31m \xc2\x80\xc2\x9f\xc2\xa0 end\n");
    const toskavel_probe p = probe_tree(root);
    TempDir dir;
    const fs::path file = dir / "report.json";
    ASSERT_EQ(toskavel_probe_write_json_file(&p, file.c_str()), TOSKAVEL_OK);
    const std::string bytes = read_file(file);
    // Only the C1 code points are escaped; the no-break space c2 a0 stays raw.
    EXPECT_NE(bytes.find("\"model\": \"Fast \\u0085 CPU \\u009b31m \\u0080\\u009f\xc2\xa0 end\",\n"), std::string::npos)
        << bytes;
    // No 0xc2 followed by 0x80 to 0x9f, the UTF-8 form of U+0080 to U+009F, may appear anywhere in
    // the file.
    for (size_t i = 0; i + 1 < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]), next = static_cast<unsigned char>(bytes[i + 1]);
        EXPECT_FALSE(b == 0xc2 && next >= 0x80 && next <= 0x9f) << "raw C1 control at byte " << i;
    }
    JsonCheck j = check_json_file(file);
    ASSERT_TRUE(j.ok) << j.error;
    EXPECT_NE(j.canonical.find(R"("model": "Fast \u0085 CPU \u009b31m \u0080\u009f\u00a0 end")"), std::string::npos)
        << j.canonical;
}

TEST(ProbeReport, TheLargestRecordFitsTheFileWriter) {
    // Every text at its longest and made of bytes that each take six
    // characters in the report.
    toskavel_probe p;
    toskavel_probe_init(&p);
    // Fills all but the last byte with 0x01 and ends the text there: the longest string the field
    // can hold.
    auto fill = [](char* s, size_t cap) {
        std::memset(s, 0x01, cap - 1);
        s[cap - 1] = '\0';
    };
    fill(p.arch, sizeof p.arch);
    fill(p.model, sizeof p.model);
    p.gpu_count = 8;
    for (auto& g : p.gpus) {
        fill(g.vendor_id, sizeof g.vendor_id);
        std::memset(g.name, 0xFF, sizeof g.name - 1);
        g.name[sizeof g.name - 1] = '\0';
    }
    p.sdl_present = 1;
    p.renderer_count = 16;
    for (auto& r : p.renderers) fill(r, sizeof r);
    p.display_count = 8;
    // INT32_MIN and UINT64_MAX give the longest number each field can print.
    for (auto& d : p.displays) d = {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN};
    p.cores = INT32_MIN;
    p.ram_total_kib = UINT64_MAX;
    for (int32_t& n : p.input_counts) n = INT32_MIN;
    p.controllers = p.touch_devices = INT32_MIN;
    TempDir dir;
    const fs::path file = dir / "big.json";
    ASSERT_EQ(toskavel_probe_write_json_file(&p, file.c_str()), TOSKAVEL_OK);
    // The report exceeds 8192 bytes, and the file writer still writes it whole as valid JSON.
    EXPECT_GT(fs::file_size(file), 8192u);
    JsonCheck j = check_json_file(file);
    EXPECT_TRUE(j.ok) << j.error;
}

TEST(ProbeReport, BufferLimits) {
    const toskavel_probe p = example_record();
    const size_t len = std::strlen(kPartExample);
    std::vector<char> buf(len + 1);
    uint64_t n = 0;
    // The report needs its length plus one byte for the terminator.
    EXPECT_EQ(toskavel_probe_write_json(&p, buf.data(), len + 1, &n), TOSKAVEL_OK);
    EXPECT_EQ(n, len);
    // One byte short is OVERRUN, and the buffer still holds a terminator before len.
    EXPECT_EQ(toskavel_probe_write_json(&p, buf.data(), len, &n), TOSKAVEL_OVERRUN);
    EXPECT_LT(std::strlen(buf.data()), len);
    char small[100];
    // With a null length pointer the writer still reports OVERRUN and terminates the buffer.
    EXPECT_EQ(toskavel_probe_write_json(&p, small, sizeof small, nullptr), TOSKAVEL_OVERRUN);
    EXPECT_LT(std::strlen(small), sizeof small);
    // A null record, a null buffer or a zero capacity is INVALID.
    EXPECT_EQ(toskavel_probe_write_json(nullptr, small, sizeof small, nullptr), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_probe_write_json(&p, nullptr, 10, nullptr), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_probe_write_json(&p, small, 0, nullptr), TOSKAVEL_INVALID);
}

TEST(ProbeReport, FileWriter) {
    const toskavel_probe p = example_record();
    TempDir dir;
    const fs::path file = dir / "probe.json";
    // A longer file already at the path is replaced completely, with no tail of the old 20000
    // bytes left.
    write_file(file, std::string(20000, 'x'));
    ASSERT_EQ(toskavel_probe_write_json_file(&p, file.c_str()), TOSKAVEL_OK);
    EXPECT_EQ(read_file(file), kPartExample);
    // Only probe.json is in the folder, so the write left no temporary.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    EXPECT_EQ(toskavel_probe_write_json_file(&p, (dir / "no/such/probe.json").c_str()), TOSKAVEL_IO);
    // A null path is an IO failure, while a null record is INVALID even with "-".
    EXPECT_EQ(toskavel_probe_write_json_file(&p, nullptr), TOSKAVEL_IO);
    EXPECT_EQ(toskavel_probe_write_json_file(nullptr, "-"), TOSKAVEL_INVALID);
    // A folder at the path: the rename fails and no temporary stays behind.
    fs::create_directories(dir / "taken" / "x");
    EXPECT_EQ(toskavel_probe_write_json_file(&p, (dir / "taken").c_str()), TOSKAVEL_IO);
    // Only probe.json and taken remain; the failed write added nothing.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
    testing::internal::CaptureStdout();
    // "-" sends the report to standard output.
    EXPECT_EQ(toskavel_probe_write_json_file(&p, "-"), TOSKAVEL_OK);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), kPartExample);
}

TEST(ProbeReport, FileWriterNeverReplacesWhatIsNotARegularFile) {
    const toskavel_probe p = example_record();
    TempDir dir;
    // A character device of our own (the null device's numbers), so that a
    // writer that replaced it would not touch the system's.
    const fs::path null_dev = dir / "null";
    // When mknod is refused, only the socket part runs and the test ends as skipped.
    const bool have_device = mknod(null_dev.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    if (have_device) {
        int e = -1;
        // A character device is written in place (error 0) instead of being replaced by a regular
        // file.
        EXPECT_EQ(toskavel_probe_write_json_file(&p, null_dev.c_str(), &e), TOSKAVEL_OK);
        EXPECT_EQ(e, 0);
        struct stat st {};
        ASSERT_EQ(lstat(null_dev.c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device stays a device";
    }
    // A socket is neither replaced nor written.
    const fs::path sock = dir / "sock";
    // Binding a Unix socket puts a socket file at the path.
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // sun_path has a fixed size, so the temporary folder's path must fit in it.
    ASSERT_LT(sock.string().size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, sock.c_str());
    ASSERT_EQ(bind(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    int e = 0;
    EXPECT_EQ(toskavel_probe_write_json_file(&p, sock.c_str(), &e), TOSKAVEL_IO);
    // The writer reports EINVAL through e, and toskavel_probe_write_error_text turns that into the
    // text below.
    EXPECT_EQ(e, EINVAL);
    EXPECT_STREQ(toskavel_probe_write_error_text(e), "not a regular file, a character device or a pipe");
    struct stat st {};
    ASSERT_EQ(lstat(sock.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    close(s);
    // Only null (if made) and sock are in the folder; neither case left a temporary.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), have_device ? 2 : 1);
    if (!have_device) GTEST_SKIP() << "cannot make a character device here (not root): only the socket was checked";
}

// A report that can never be written is refused before the facts are
// gathered: SDL's (the callback) are never asked for, and the reason is the
// one a write would give.
int facts_asked = 0;
// The facts callback only counts how often collect_and_write calls it.
void count_facts(toskavel_probe*) { ++facts_asked; }

TEST(ProbeReport, AnOutputThatCanNeverTakeTheReportIsRefusedFirst) {
    TempDir dir;
    fs::create_directories(dir / "folder");
    const struct {
        std::string out;
        int why;
    } cases[] = {
        {(dir / "folder").string(), EISDIR},
        {(dir / "nowhere/probe.json").string(), ENOENT},
        {"", ENOENT},
    };
    // A folder gives EISDIR, and a missing parent or the empty path gives ENOENT; each returns IO
    // without the callback ever being called.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        facts_asked = 0;
        int e = 0;
        EXPECT_EQ(toskavel_probe_collect_and_write(c.out.c_str(), count_facts, &e), TOSKAVEL_IO);
        EXPECT_EQ(e, c.why);
        EXPECT_EQ(facts_asked, 0);
    }
    const std::string written = (dir / "probe.json").string();
    // The error out-argument may be left out; a writable path calls the callback once and writes
    // the report.
    EXPECT_EQ(toskavel_probe_collect_and_write(written.c_str(), count_facts), TOSKAVEL_OK);
    EXPECT_EQ(facts_asked, 1);
    EXPECT_TRUE(read_file(written).starts_with("{"));
}

}  // namespace
