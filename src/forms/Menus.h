// Menus: main menus (a form's menu bar), popup menus and their items.
#pragma once

#include "forms/Classes.h"

#include <windows.h>

#include <string>
#include <vector>

namespace forms {

class TMenu;
class TForm;

// A shortcut is a virtual-key code with modifier bits.
using TShortCut = WORD;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
TShortCut ShortCut(WORD key, unsigned shiftState);
std::string ShortCutToText(TShortCut s);

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;

    std::string Caption() const { return caption_; }
    void SetCaption(const std::string& c);
    TShortCut ShortCut() const { return shortCut_; }
    void SetShortCut(TShortCut s);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool e);
    bool Visible() const { return visible_; }
    void SetVisible(bool v);
    bool Checked() const { return checked_; }
    void SetChecked(bool c);
    bool IsLine() const { return caption_ == "-"; }

    TNotifyEvent OnClick;
    // Runs OnClick (menu choice, shortcut, or the opening of its sub-menu).
    virtual void Click();

    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem* Items(int i) const { return items_.at(i); }
    TMenuItem* operator[](int i) const { return Items(i); }
    TMenuItem* Parent() const { return parent_; }
    int IndexOf(const TMenuItem* item) const;
    void Add(TMenuItem* item);
    void Insert(int index, TMenuItem* item);
    void Remove(TMenuItem* item);
    void Delete(int index) { Remove(Items(index)); }
    void Clear();
    // The menu this item belongs to, or null.
    TMenu* GetParentMenu() const;
    // The native sub-menu of this item (made on first use).
    HMENU Handle();
    WORD Command() const { return command_; }

    // Finds the item of a menu command number or sub-menu handle and runs it.
    static bool DispatchCommand(WORD command);
    static bool DispatchPopup(HMENU menu);

private:
    friend class TMenu;
    void Changed();
    void RebuildContents();
    std::string caption_;
    TShortCut shortCut_ = 0;
    bool enabled_ = true;
    bool visible_ = true;
    bool checked_ = false;
    std::vector<TMenuItem*> items_;
    TMenuItem* parent_ = nullptr;
    TMenu* menu_ = nullptr;
    HMENU handle_ = nullptr;
    WORD command_ = 0;
};

class TMenu : public TComponent {
public:
    explicit TMenu(TComponent* AOwner, bool bar);
    ~TMenu() override;
    // The root item; its children are the menu's top-level items.
    TMenuItem* Items() const { return items_; }
    HMENU Handle() const { return items_->handle_; }
    // Runs the item with this shortcut: first the OnClick of each parent item
    // (their enabling rules), then the item itself when it is enabled and
    // visible with all its parents. True when an item was clicked.
    bool IsShortCut(TShortCut s);
    TMenuItem* FindItem(TShortCut s) const;

protected:
    friend class TMenuItem;
    virtual void MenuChanged() {}
    TMenuItem* items_;
};

class TMainMenu : public TMenu {
public:
    explicit TMainMenu(TComponent* AOwner) : TMenu(AOwner, true) {}
    // The window whose menu bar this is (set by the form).
    HWND WindowHandle = nullptr;

protected:
    void MenuChanged() override;
};

enum TPopupAlignment { paLeft, paRight, paCenter };

class TPopupMenu : public TMenu {
public:
    explicit TPopupMenu(TComponent* AOwner) : TMenu(AOwner, false) {}
    // Opens the menu at a screen point; raises OnPopup first and runs the
    // chosen item's OnClick.
    virtual void Popup(int X, int Y);
    // The control whose right click (or Popup caller) opened the menu.
    TComponent* PopupComponent = nullptr;
    TNotifyEvent OnPopup;
    bool AutoPopup = true;
};

} // namespace forms
