/*
 * Fetches the node's label and the registry font for the node's font id, then hands both to the
 * font drawer with the style's alignment and colour.
 */
#include "lib/frontend/ui_text.h"

void toskavel_font_text_node(uint8_t* pixels, const toskavel_ui* ui, const toskavel_ui_node* node,
                             toskavel_ui_rect rect, const toskavel_font_style* style) {
    if (!pixels || !ui || !node || !style || !style->registry) return;
    char label[256];
    // Any status other than OK leaves the frame untouched.
    if (toskavel_ui_node_label(ui, node, label, sizeof label) != TOSKAVEL_OK) return;
    const toskavel_font* font = toskavel_font_get(style->registry, node->font_id);
    if (!font) return;
    toskavel_font_draw(font, pixels, TOSKAVEL_UI_WIDTH, TOSKAVEL_UI_HEIGHT, label, rect, style->align, style->colour);
}
