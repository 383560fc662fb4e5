/*
 * Cuts the engine's context menu down to the actions that suit the clicked spot. The signal
 * handler gets the allowed actions from the hit test, collects the items that do not belong,
 * removes them, and suppresses the menu if nothing remains.
 */
#include "gtk_app_menu.hpp"

#include "gtk_signal.hpp"

#include <algorithm>
#include <span>
#include <vector>

namespace vimora::shell::gtk {

namespace {

constexpr WebKitContextMenuAction editing_actions[] = {
    WEBKIT_CONTEXT_MENU_ACTION_CUT,           WEBKIT_CONTEXT_MENU_ACTION_COPY,
    WEBKIT_CONTEXT_MENU_ACTION_PASTE,         WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT,
    WEBKIT_CONTEXT_MENU_ACTION_DELETE,        WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL,
    WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS, WEBKIT_CONTEXT_MENU_ACTION_UNICODE,
    WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI,
};
constexpr WebKitContextMenuAction selection_actions[] = {WEBKIT_CONTEXT_MENU_ACTION_COPY};

// Editable is tested first because selected text inside a field can meet both conditions and would
// otherwise be offered only copying. Anywhere else the empty list lets no action through.
std::span<const WebKitContextMenuAction> allowed_for(WebKitHitTestResult* hit) {
    if (webkit_hit_test_result_context_is_editable(hit)) return editing_actions;
    if (webkit_hit_test_result_context_is_selection(hit)) return selection_actions;
    return {};
}

bool is_separator(WebKitContextMenuItem* item) { return webkit_context_menu_item_is_separator(item) != FALSE; }

// The items to drop: every action not allowed here, then separators left at either end or twice.
std::vector<WebKitContextMenuItem*> unwanted(WebKitContextMenu* menu,
                                             std::span<const WebKitContextMenuAction> allowed) {
    std::vector<WebKitContextMenuItem*> kept, dropped;
    for (GList* node = webkit_context_menu_get_items(menu); node != nullptr; node = node->next) {
        auto* item = static_cast<WebKitContextMenuItem*>(node->data);
        // A separator stays only after a kept action. With only Copy allowed, "Reload, separator,
        // Copy, separator, Back" keeps Copy and the second separator here, and the loop below then
        // drops that separator.
        const bool wanted =
            is_separator(item)
                ? !kept.empty() && !is_separator(kept.back())
                : std::ranges::find(allowed, webkit_context_menu_item_get_stock_action(item)) != allowed.end();
        (wanted ? kept : dropped).push_back(item);
    }
    while (!kept.empty() && is_separator(kept.back())) {
        dropped.push_back(kept.back());
        kept.pop_back();
    }
    return dropped;
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit) {
    // The whole list is gathered before the first removal, since removing items during the walk
    // would change the list being walked.
    for (WebKitContextMenuItem* item : unwanted(menu, allowed_for(hit))) webkit_context_menu_remove(menu, item);
    // Handled, so no menu at all, when nothing is left to offer.
    return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
}

}  // namespace

void offer_app_menu_only(WebKitWebView* view) { attach(view, signals::context_menu, &on_context_menu); }

}  // namespace vimora::shell::gtk
