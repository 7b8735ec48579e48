/*
 * Connects a tree of menu items to native Windows menus. Each item gets a command id registered in
 * a process-wide map, so command ids coming back from Windows can be dispatched to the item's
 * Click; native popup handles are mapped to items the same way. A parent's native menu is rebuilt
 * whole from its children whenever a child is inserted, removed or changed, and an item's handle
 * is created only on first use. A TMenu owns the root item, which holds the bar or popup handle,
 * and keyboard shortcuts are matched by searching the tree.
 */
#include "forms/Menus.h"

#include "forms/Controls.h"
#include "forms/Forms.h"

#include <algorithm>
#include <map>

namespace forms {

namespace {
// Maps the command id of every live item to that item; the constructor fills an entry and the
// destructor erases it.
std::map<WORD, TMenuItem*>& Commands() {
    static std::map<WORD, TMenuItem*> m;
    return m;
}
// Maps native popup handles to the items that own them, for DispatchPopup.
std::map<HMENU, TMenuItem*>& Popups() {
    static std::map<HMENU, TMenuItem*> m;
    return m;
}
// Ids start at 0x100 and wrap back to 0x100 instead of 0, so ids below 0x100 are never given out;
// ids still in use are skipped.
WORD NextCommand() {
    static WORD next = 0x100;
    for (;;) {
        WORD c = next++;
        if (next == 0)
            next = 0x100;
        if (!Commands().count(c))
            return c;
    }
}
} // namespace

TShortCut ShortCut(WORD key, unsigned shiftState) {
    // The key goes in the low byte, and the modifier flags go above it.
    TShortCut s = key & 0xFF;
    if (shiftState & ssShift)
        s |= scShift;
    if (shiftState & ssCtrl)
        s |= scCtrl;
    if (shiftState & ssAlt)
        s |= scAlt;
    return s;
}

// Builds text like "Ctrl+S" or "Shift+F5". Keys not named here are asked from Windows by scan
// code, shifted into bits 16 and up as GetKeyNameText expects; if that fails, only the modifiers
// remain.
std::string ShortCutToText(TShortCut s) {
    if (!s)
        return "";
    std::string t;
    if (s & scShift)
        t += "Shift+";
    if (s & scCtrl)
        t += "Ctrl+";
    if (s & scAlt)
        t += "Alt+";
    WORD key = s & 0xFF;
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        t += static_cast<char>(key);
    else if (key >= VK_F1 && key <= VK_F24)
        t += "F" + std::to_string(key - VK_F1 + 1);
    else if (key == VK_DELETE)
        t += "Del";
    else if (key == VK_INSERT)
        t += "Ins";
    else if (key == VK_RETURN)
        t += "Enter";
    else if (key == VK_ESCAPE)
        t += "Esc";
    else if (key == VK_SPACE)
        t += "Space";
    else {
        char name[64] = {};
        UINT scan = MapVirtualKeyA(key, MAPVK_VK_TO_VSC);
        if (GetKeyNameTextA(static_cast<LONG>(scan << 16), name, sizeof name) > 0)
            t += name;
    }
    return t;
}

// ---------------------------------------------------------------------------

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {
    command_ = NextCommand();
    Commands()[command_] = this;
}

// Children are detached but not deleted. The native menu is emptied before DestroyMenu, because
// DestroyMenu would also destroy any sub-menus still attached to it.
TMenuItem::~TMenuItem() {
    for (TMenuItem* c : items_)
        c->parent_ = nullptr;
    items_.clear();
    if (parent_)
        parent_->Remove(this);
    Commands().erase(command_);
    if (handle_) {
        Popups().erase(handle_);
        // Sub-menus are removed (not destroyed) from their parents, so the
        // handle is ours alone.
        while (GetMenuItemCount(handle_) > 0)
            RemoveMenu(handle_, 0, MF_BYPOSITION);
        DestroyMenu(handle_);
    }
}

// This setter and the four after it rebuild the parent's native menu only when the value actually
// changes.
void TMenuItem::SetCaption(const std::string& c) {
    if (c != caption_) {
        caption_ = c;
        Changed();
    }
}

void TMenuItem::SetShortCut(TShortCut s) {
    if (s != shortCut_) {
        shortCut_ = s;
        Changed();
    }
}

void TMenuItem::SetEnabled(bool e) {
    if (e != enabled_) {
        enabled_ = e;
        Changed();
    }
}

void TMenuItem::SetVisible(bool v) {
    if (v != visible_) {
        visible_ = v;
        Changed();
    }
}

void TMenuItem::SetChecked(bool c) {
    if (c != checked_) {
        checked_ = c;
        Changed();
    }
}

void TMenuItem::Click() {
    // A disabled item ignores Click.
    if (enabled_ && OnClick)
        OnClick(this);
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TMenuItem::Add(TMenuItem* item) {
    Insert(Count(), item);
}

// An item can have only one parent, and an index equal to Count appends it.
void TMenuItem::Insert(int index, TMenuItem* item) {
    if (item->parent_)
        throw Exception("Menu item '" + item->Name + "' is already in a menu");
    if (index < 0 || index > Count())
        throw Exception("Menu index out of range");
    items_.insert(items_.begin() + index, item);
    item->parent_ = this;
    RebuildContents();
    // A first child turns this item into a sub-menu, so its parent rebuilds to show it as a popup
    // entry.
    if (items_.size() == 1 && parent_)
        parent_->RebuildContents(); // became a sub-menu
}

// Removing an item that isn't a child does nothing.
void TMenuItem::Remove(TMenuItem* item) {
    auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end())
        return;
    items_.erase(it);
    item->parent_ = nullptr;
    RebuildContents();
}

// Each child is detached before any delete, so its destructor finds no parent. Children owned by
// this item, or with no owner, are deleted; the rest are only detached.
void TMenuItem::Clear() {
    while (!items_.empty()) {
        TMenuItem* c = items_.back();
        Remove(c);
        if (c->Owner() == this || !c->Owner())
            delete c;
    }
}

// menu_ is set only on the root item that a TMenu creates.
TMenu* TMenuItem::GetParentMenu() const {
    const TMenuItem* i = this;
    while (i->parent_)
        i = i->parent_;
    return i->menu_;
}

HMENU TMenuItem::Handle() {
    if (!handle_) {
        // The popup is registered so that DispatchPopup can find this item by its handle.
        handle_ = CreatePopupMenu();
        Popups()[handle_] = this;
        RebuildContents();
    }
    return handle_;
}

void TMenuItem::Changed() {
    if (parent_)
        parent_->RebuildContents();
}

// Without a native menu there is nothing to rebuild. Otherwise the menu is refilled from items_:
// hidden items are skipped, the shortcut text follows a tab, and an item with children is appended
// as a popup using its own handle.
void TMenuItem::RebuildContents() {
    if (!handle_)
        return;
    while (GetMenuItemCount(handle_) > 0)
        RemoveMenu(handle_, 0, MF_BYPOSITION);
    for (TMenuItem* c : items_) {
        if (!c->visible_)
            continue;
        if (c->IsLine()) {
            AppendMenuA(handle_, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        UINT flags = MF_STRING | (c->enabled_ ? MF_ENABLED : MF_GRAYED) |
                     (c->checked_ ? MF_CHECKED : MF_UNCHECKED);
        std::string text = c->caption_;
        if (c->shortCut_)
            text += "\t" + ShortCutToText(c->shortCut_);
        UINT_PTR id = c->command_;
        if (!c->items_.empty()) {
            flags |= MF_POPUP;
            id = reinterpret_cast<UINT_PTR>(c->Handle());
        }
        AppendMenuA(handle_, flags, id, text.c_str());
    }
    // Only the root item tells its TMenu, so that a menu bar is redrawn.
    if (TMenu* m = GetParentMenu(); m && !parent_)
        m->MenuChanged();
}

bool TMenuItem::DispatchCommand(WORD command) {
    auto it = Commands().find(command);
    // Returns false for ids that belong to no item, so the caller can handle the command
    // elsewhere.
    if (it == Commands().end())
        return false;
    TMenuItem* item = it->second;
    GuardedCall([item] { item->Click(); });
    return true;
}

bool TMenuItem::DispatchPopup(HMENU menu) {
    auto it = Popups().find(menu);
    if (it == Popups().end())
        return false;
    TMenuItem* item = it->second;
    GuardedCall([item] { item->Click(); });
    return true;
}

// ---------------------------------------------------------------------------

TMenu::TMenu(TComponent* AOwner, bool bar) : TComponent(AOwner) {
    // The menu owns its root item as a component. A bar gets CreateMenu; a popup menu gets
    // CreatePopupMenu.
    items_ = new TMenuItem(this);
    items_->menu_ = this;
    items_->handle_ = bar ? CreateMenu() : CreatePopupMenu();
    Popups()[items_->handle_] = items_;
}

TMenu::~TMenu() {
    // The root item is an owned component and goes with DestroyComponents;
    // detach it from this menu first.
    items_->menu_ = nullptr;
}

TMenuItem* TMenu::FindItem(TShortCut s) const {
    // Depth-first search in menu order: children are pushed in reverse so the first child is
    // checked first. The root is skipped and the first match is returned.
    std::vector<TMenuItem*> stack{items_};
    while (!stack.empty()) {
        TMenuItem* i = stack.back();
        stack.pop_back();
        if (i != items_ && i->shortCut_ == s)
            return i;
        for (auto it = i->items_.rbegin(); it != i->items_.rend(); ++it)
            stack.push_back(*it);
    }
    return nullptr;
}

bool TMenu::IsShortCut(TShortCut s) {
    if (!s)
        return false;
    TMenuItem* item = FindItem(s);
    if (!item)
        return false;
    std::vector<TMenuItem*> chain;
    // Ancestors are listed top-down and clicked in that order before the item, like opening each
    // sub-menu in turn; a disabled or hidden ancestor stops the search with false.
    for (TMenuItem* p = item->parent_; p && p != items_; p = p->parent_)
        chain.insert(chain.begin(), p);
    for (TMenuItem* p : chain) {
        if (!p->enabled_ || !p->visible_)
            return false;
        p->Click();
    }
    if (!item->enabled_ || !item->visible_)
        return false;
    item->Click();
    return true;
}

void TMainMenu::MenuChanged() {
    // Redraws the bar only when the menu is attached to a window.
    if (WindowHandle)
        DrawMenuBar(WindowHandle);
}

void TPopupMenu::Popup(int X, int Y) {
    if (OnPopup)
        OnPopup(this);
    HWND owner = nullptr;
    // The owner window is the form that holds PopupComponent, or else the application window.
    if (auto* c = dynamic_cast<TControl*>(PopupComponent))
        if (TForm* f = c->GetParentForm())
            owner = f->Handle();
    if (!owner)
        owner = Application->Handle();
    // With TPM_RETURNCMD the chosen command id is returned, or 0 when the menu is dismissed, and
    // that id is dispatched here directly.
    UINT cmd = TrackPopupMenu(Handle(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN, X, Y, 0,
                              owner, nullptr);
    if (cmd)
        TMenuItem::DispatchCommand(static_cast<WORD>(cmd));
}

} // namespace forms
