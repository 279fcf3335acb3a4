// The sample data root's record and UI resource files, read the way the game
// reads them: through the data-root index, with requests in any letter case
// and either separator.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "lib/formats/records.h"
#include "lib/formats/tamb_res.h"
#include "lib/formats/vfs.h"
#include "tests/support/files.h"

using namespace toskavel_test;

namespace {

// The buffers from toskavel_vfs_read_file are released with std::free.
struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<uint8_t, FreeDeleter>;

class SampleRecords : public ::testing::Test {
  protected:
    // Builds the sample data root and its manifest once for the whole suite with
    // toskavel-make-sample, then opens the data-root index on it. All tests share that index.
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        ToolRun r = run_tool("toskavel-make-sample", {(*dir_ / "root").string(), (*dir_ / "manifest").string()});
        ASSERT_EQ(r.status, 0) << r.err;
        toskavel_vfs* opened = nullptr;
        ASSERT_EQ(toskavel_vfs_open(&opened, (*dir_ / "root").c_str(), nullptr, nullptr), TOSKAVEL_OK);
        vfs_.reset(opened);
    }
    static void TearDownTestSuite() {
        // The index is closed before the directory holding its files is deleted.
        vfs_.reset();
        delete dir_;
        dir_ = nullptr;
    }
    static Buffer read(const char* request, size_t* size) {
        uint8_t* data = nullptr;
        // EXPECT rather than ASSERT: a failed read is reported and the caller still gets the
        // pointer the read left, which starts out null.
        EXPECT_EQ(toskavel_vfs_read_file(vfs_.get(), request, &data, size), TOSKAVEL_OK) << request;
        return Buffer(data);
    }
    static TempDir* dir_;
    static toskavel_vfs_owner vfs_;
};

TempDir* SampleRecords::dir_ = nullptr;
toskavel_vfs_owner SampleRecords::vfs_;

}  // namespace

TEST_F(SampleRecords, ArmiesDecodeThroughTheIndex) {
    struct {
        const char* request;
        toskavel_status want;
        std::string id;
        uint8_t strength, moves, hits, turns;
        uint16_t cost;
    } cases[] = {
        {"army/knights.arm", TOSKAVEL_OK, "knight", 6, 12, 3, 3, 150},
        {"ARMY\\ARCHERS.ARM", TOSKAVEL_OK, "archer", 4, 10, 2, 2, 80},
        {"\\Army\\elite\\griffins.arm", TOSKAVEL_OK, "griffin", 5, 16, 2, 4, 220},
        {"army/broken.arm", TOSKAVEL_TRUNCATED, "", 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        size_t n = 0;
        Buffer b = read(c.request, &n);
        auto rec = std::make_unique<toskavel_arm>();
        ASSERT_EQ(toskavel_arm_read(b.get(), n, rec.get()), c.want) << c.request;
        EXPECT_EQ(std::string(rec->id), c.id) << c.request;
        EXPECT_EQ(rec->stats[1], c.strength) << c.request;
        EXPECT_EQ(rec->stats[2], c.moves) << c.request;
        EXPECT_EQ(rec->stats[3], c.hits) << c.request;
        EXPECT_EQ(rec->stats[4], c.turns) << c.request;
        uint64_t raw_size = 0;
        const uint8_t* raw = toskavel_arm_raw(rec.get(), &raw_size);
        // The cost is a little-endian 16-bit value in raw bytes 226 and 227. It is read only when
        // the raw data has at least 228 bytes, otherwise it counts as 0.
        uint16_t cost = raw_size >= 228 ? static_cast<uint16_t>(raw[226] | (raw[227] << 8)) : 0;
        EXPECT_EQ(cost, c.cost) << c.request;
    }
}

TEST_F(SampleRecords, HeroesItemsFlagsCitiesAndSides) {
    size_t n = 0;
    {
        Buffer b = read("hero/warrior.her", &n);
        auto rec = std::make_unique<toskavel_her>();
        ASSERT_EQ(toskavel_her_read(b.get(), n, rec.get()), TOSKAVEL_OK);
        EXPECT_EQ(std::string(rec->class_name), "Warrior");
        EXPECT_EQ(rec->raw[222], 2);
    }
    {
        Buffer b = read("HERO/SORCERESS.HER", &n);
        auto rec = std::make_unique<toskavel_her>();
        ASSERT_EQ(toskavel_her_read(b.get(), n, rec.get()), TOSKAVEL_OK);
        EXPECT_EQ(std::string(rec->class2), "Sorceress");
        EXPECT_EQ(rec->raw[222], 1);
    }
    {
        Buffer b = read("items/amulet.itm", &n);
        toskavel_itm rec;
        ASSERT_EQ(toskavel_itm_read(b.get(), n, &rec), TOSKAVEL_OK);
        EXPECT_EQ(rec.value, 1200);
        // The two item files differ in length, 218 and 216 bytes, and each record keeps its own
        // size.
        EXPECT_EQ(rec.size, 218u);
    }
    {
        Buffer b = read("Items/SWORD.itm", &n);
        toskavel_itm rec;
        ASSERT_EQ(toskavel_itm_read(b.get(), n, &rec), TOSKAVEL_OK);
        EXPECT_EQ(std::string(rec.name), "Sword of Ash");
        EXPECT_EQ(rec.size, 216u);
    }
    {
        Buffer b = read("flags/red.flg", &n);
        toskavel_flg rec;
        ASSERT_EQ(toskavel_flg_read(b.get(), n, &rec), TOSKAVEL_OK);
        EXPECT_EQ(std::string(rec.basename), "flagred");
    }
    {
        Buffer b = read("data/cities.cit", &n);
        toskavel_cit rec;
        ASSERT_EQ(toskavel_cit_read(b.get(), n, &rec), TOSKAVEL_OK);
        EXPECT_EQ(std::string(rec.level_names[3]), "Great City");
    }
    {
        Buffer b = read("data/side1.pgs", &n);
        toskavel_pgs rec;
        ASSERT_EQ(toskavel_pgs_read(b.get(), n, &rec), TOSKAVEL_OK);
        EXPECT_EQ(std::string(rec.side), "The Red Kingdom");
        EXPECT_EQ(std::string(rec.units[3]), "griffin");
    }
}

TEST_F(SampleRecords, UiResourceParsesThroughTheIndex) {
    size_t n = 0;
    Buffer b = read("data/vsti.res", &n);
    auto res = std::make_unique<toskavel_tamb_res>();
    ASSERT_EQ(toskavel_tamb_res_parse(b.get(), n, res.get()), TOSKAVEL_OK);
    EXPECT_EQ(res->version, 40u);
    EXPECT_EQ(res->font_count, 2u);
    ASSERT_EQ(res->section_count, 8u);
    // Section 4's record 1 places screen 1 at 320 x 200.
    uint32_t geometry[4] = {};
    // Asks for record 1 of section 4. The call writes its four values into geometry.
    ASSERT_EQ(toskavel_tamb_res_record_rect(res.get(), &res->sections[4], 1, 8, geometry), TOSKAVEL_OK);
    EXPECT_EQ(geometry[0], 1u);
    EXPECT_EQ(geometry[1], 320u);
    EXPECT_EQ(geometry[2], 200u);
    char name[32];
    ASSERT_EQ(toskavel_tamb_res_record_string(res.get(), &res->sections[2], 1, 3, name, sizeof name), TOSKAVEL_OK);
    EXPECT_EQ(std::string(name), "PICTS\\army.pcx");
    // The resource name read back is classified as a bitmap by its form alone.
    EXPECT_EQ(toskavel_tamb_res_classify(name), TOSKAVEL_TAMB_RES_BITMAP);
    uint64_t tail = 0;
    toskavel_tamb_res_tail(res.get(), &tail);
    EXPECT_EQ(tail, 29u);
}
