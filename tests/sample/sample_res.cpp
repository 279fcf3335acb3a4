// The UI resource file of the sample data root, "Data/VSTI.Res": a TAMB
// container with two fonts, eight record sections (names of widgets and
// bitmaps, numbers, screen geometry, one screen of two nodes, an empty
// section) and an opaque tail.
#include <string>
#include <vector>

#include "tests/sample/sample_root.h"
#include "tests/support/tamb_bytes.h"

namespace toskavel_test {

namespace {

std::vector<uint8_t> node(uint32_t cls, uint32_t id, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t font) {
    Bytes b;
    b.u32(cls).u32(id).u32(x).u32(y).u32(0).u32(w).u32(h).u32(0).u32(font).u32(0).u32(0);
    return b.vec();  // 44 bytes
}

void write_res(SampleRoot& s) {
    Bytes b = tamb_header(40, {{0x544E4F46, 12, 1, "Serif"}, {0x544E4F46, 20, 2, "TitleBig"}});
    // 0: widget names.
    tamb_section(b, 16, tamb_text_records({"dlg_Main", "dlg_Setup", "DLG_Credits"}, 16));
    // 1: other names; "xy" is too short to count as a name.
    tamb_section(b, 16, tamb_text_records({"Serif", "xy", "Caption text"}, 16));
    // 2: bitmaps: name, width at +16, height at +20.
    {
        Bytes r;
        r.text("picts\\town.pcx", 16).u32(64).u32(48).fill(8);
        r.text("PICTS\\army.pcx", 16).u32(32).u32(32).fill(8);
        tamb_section(b, 32, r.vec());
    }
    // 3: plain numbers.
    {
        Bytes r;
        r.u32(1).u32(2).u32(3).u32(4).u32(5).u32(6);
        tamb_section(b, 8, r.vec());
    }
    // 4: screen geometry; record 1 places screen 1 (section 5), 320 x 200, centred.
    {
        Bytes r;
        r.fill(32);
        r.fill(8).u32(1).u32(320).u32(200).u32(0).u32(0).fill(4);
        tamb_section(b, 32, r.vec());
    }
    // 5: a screen of two nodes.
    {
        Bytes r;
        r.raw(node(3, 10, 16, 16, 100, 20, 1)).raw(node(3, 11, 16, 48, 100, 20, 2));
        tamb_section(b, 88, r.vec());
    }
    // 6: an empty section.
    tamb_empty_section(b);
    // 7: one bitmap and one widget name in 12-byte records.
    tamb_section(b, 12, tamb_text_records({"EdPicts\\ab", "dlg_Quit"}, 12));
    // The tail: two strings and a little binary.
    b.raw(
        std::string("credits.txt\0Version 4.0\0\x01\x02"
                    "ab\0",
                    29));
    s.write("Data/VSTI.Res", b.vec());
}

SampleRegistrar reg("res", write_res);

}  // namespace

}  // namespace toskavel_test
