/*
 * Provides the library's object base classes. ClassName reads the dynamic type from RTTI.
 * TComponent forms an ownership tree: the owner lists its children and frees them, and a child
 * leaves its owner's list when it is destroyed. TStrings builds its text, search and file
 * operations on six virtual primitives that TStringList implements over a vector, firing Changed
 * after each edit. TThread wraps a Win32 thread that is always created suspended and runs Execute
 * through ThreadProc.
 */
#include "forms/Classes.h"

#include "forms/Forms.h"
#include "forms/SysUtils.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <typeinfo>

namespace forms {

std::string TObject::ClassName() const {
    // Since TObject is polymorphic, typeid of *this yields the most derived type.
    const char* mangled = typeid(*this).name();
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, or null with a nonzero status, in which case the
    // mangled name is used. std::free accepts the null pointer.
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled) ? demangled : mangled;
    std::free(demangled);
    // Drop namespaces and template arguments: "forms::TButton" -> "TButton".
    size_t angle = name.find('<');
    std::string head = angle == std::string::npos ? name : name.substr(0, angle);
    // The search is made on head, so "::" inside template arguments is not found.
    size_t colon = head.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

// ---------------------------------------------------------------------------

TComponent::TComponent(TComponent* AOwner) {
    // InsertComponent also sets owner_.
    if (AOwner)
        AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    // Children are freed before this object leaves its own owner's list.
    DestroyComponents();
    if (owner_)
        owner_->RemoveComponent(this);
}

TComponent* TComponent::FindComponent(const std::string& name) const {
    // An empty name matches nothing, not even unnamed components.
    if (name.empty())
        return nullptr;
    for (TComponent* c : components_)
        if (AnsiLowerCase(c->Name) == AnsiLowerCase(name))
            return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* c) {
    // A component that moves to a new owner is first taken out of its old owner's list, so only
    // one list ever holds it.
    if (c->owner_)
        c->owner_->RemoveComponent(c);
    components_.push_back(c);
    c->owner_ = this;
}

void TComponent::RemoveComponent(TComponent* c) {
    auto it = std::find(components_.begin(), components_.end(), c);
    if (it != components_.end())
        components_.erase(it);
    // owner_ is cleared even when c was not in the list.
    c->owner_ = nullptr;
}

void TComponent::DestroyComponents() {
    while (!components_.empty()) {
        TComponent* c = components_.back();
        // Removing the child before freeing it clears its owner_, so its destructor does not look
        // for it in this list again. Taking from the back frees the last inserted component first.
        RemoveComponent(c);
        c->Free();
    }
}

void TComponent::Free() {
    try {
        BeforeDestruction();
    } catch (...) {
        // Exceptions from the hooks go to the application object, and the object is still deleted.
        Application->HandleException(std::current_exception());
    }
    delete this;
}

// ---------------------------------------------------------------------------

void TStrings::Changed() {
    if (OnChange)
        OnChange(this);
}

int TStrings::Add(const std::string& s) {
    // A sorted TStringList inserts at its sorted place, and that position is what Add returns.
    if (auto* sl = dynamic_cast<TStringList*>(this); sl && sl->Sorted)
        return sl->AddSorted(s);
    int n = Count();
    Insert(n, s);
    return n;
}

int TStrings::IndexOf(const std::string& s) const {
    // The search is case-insensitive and returns the first match, or -1 if there is none.
    std::string key = AnsiLowerCase(s);
    for (int i = 0; i < Count(); ++i)
        if (AnsiLowerCase(Get(i)) == key)
            return i;
    return -1;
}

std::string TStrings::Text() const {
    std::string t;
    for (int i = 0; i < Count(); ++i)
        t += Get(i) + "\r\n";
    return t;
}

void TStrings::SetText(const std::string& text) {
    Clear();
    size_t i = 0;
    while (i < text.size()) {
        // CR, LF and the CR LF pair each end one line. For example, "a\r\nb\n" gives "a" and "b",
        // with no empty line after the final terminator, while "a\n\nb" gives "a", "" and "b".
        size_t j = text.find_first_of("\r\n", i);
        if (j == std::string::npos) {
            Add(text.substr(i));
            break;
        }
        Add(text.substr(i, j - i));
        if (text[j] == '\r' && j + 1 < text.size() && text[j + 1] == '\n')
            ++j;
        i = j + 1;
    }
}

std::string TStrings::CommaText() const {
    std::string t;
    for (int i = 0; i < Count(); ++i)
        t += (i ? "," : "") + Get(i);
    return t;
}

void TStrings::Assign(const TStrings& other) {
    // Without this check, Clear would empty the source before it is copied.
    if (&other == this)
        return;
    Clear();
    AddStrings(other);
}

void TStrings::AddStrings(const TStrings& other) {
    for (int i = 0; i < other.Count(); ++i)
        Add(other.Get(i));
}

void TStrings::LoadFromFile(const std::string& path) {
    // Binary mode hands the CRs to SetText unchanged, and SetText does the line splitting.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Exception("Cannot open file \"" + path + "\"");
    std::ostringstream ss;
    ss << in.rdbuf();
    SetText(ss.str());
}

void TStrings::SaveToFile(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw Exception("Cannot create file \"" + path + "\"");
    std::string t = Text();
    out.write(t.data(), static_cast<std::streamsize>(t.size()));
    // Checks that the write itself succeeded, not just the open.
    if (!out)
        throw Exception("Cannot write file \"" + path + "\"");
}

std::string TStringList::Get(int index) const {
    if (index < 0 || index >= Count())
        throw Exception("List index out of bounds (" + IntToStr(index) + ")");
    return items_[index];
}

void TStringList::Put(int index, const std::string& s) {
    if (index < 0 || index >= Count())
        throw Exception("List index out of bounds (" + IntToStr(index) + ")");
    items_[index] = s;
    Changed();
}

void TStringList::Insert(int index, const std::string& s) {
    // Unlike the other accessors, index == Count is allowed here and appends.
    if (index < 0 || index > Count())
        throw Exception("List index out of bounds (" + IntToStr(index) + ")");
    items_.insert(items_.begin() + index, s);
    Changed();
}

void TStringList::Delete(int index) {
    if (index < 0 || index >= Count())
        throw Exception("List index out of bounds (" + IntToStr(index) + ")");
    items_.erase(items_.begin() + index);
    Changed();
}

void TStringList::Clear() {
    // Clearing an empty list fires no Changed.
    if (items_.empty())
        return;
    items_.clear();
    Changed();
}

static bool LessAnsi(const std::string& a, const std::string& b) {
    // Comparison is on lowercased bytes, so "B" and "b" are equal.
    return AnsiLowerCase(a) < AnsiLowerCase(b);
}

void TStringList::Sort() {
    // The stable sort keeps strings that differ only in case in their previous order.
    std::stable_sort(items_.begin(), items_.end(), LessAnsi);
    Changed();
}

void TStringList::Exchange(int i, int j) {
    if (i < 0 || j < 0 || i >= Count() || j >= Count())
        throw Exception("List index out of bounds");
    std::swap(items_[i], items_[j]);
    Changed();
}

int TStringList::AddSorted(const std::string& s) {
    // upper_bound places s after any equal strings. For example, adding "B" to "a", "b" gives
    // index 2. The search assumes items_ is already in order.
    auto it = std::upper_bound(items_.begin(), items_.end(), s, LessAnsi);
    int index = static_cast<int>(it - items_.begin());
    items_.insert(it, s);
    Changed();
    return index;
}

// ---------------------------------------------------------------------------

TThread::TThread(bool CreateSuspended) : suspended_(true) {
    // Creating the thread suspended stores handle_ and id_ before ThreadProc can run. suspended_
    // starts true to match, and Resume clears it.
    handle_ = CreateThread(nullptr, 0, ThreadProc, this, CREATE_SUSPENDED, &id_);
    if (!handle_)
        throw Exception("Thread creation error");
    if (!CreateSuspended)
        Resume();
}

TThread::~TThread() {
    if (handle_) {
        // A thread that was never resumed is not waited for, because it could never finish. A
        // running thread is asked to stop and then waited for.
        if (!finished_ && !suspended_) {
            Terminate();
            WaitFor();
        }
        CloseHandle(handle_);
    }
}

DWORD WINAPI TThread::ThreadProc(LPVOID p) {
    auto* t = static_cast<TThread*>(p);
    try {
        t->Execute();
    } catch (const std::exception& e) {
        // The exception's message is kept for the starter, and the thread still ends normally.
        t->FatalException = e.what();
    } catch (...) {
        t->FatalException = "Unknown exception";
    }
    // ReturnValue and FreeOnTerminate are read before finished_ is set and the possible delete,
    // because t cannot be touched after it is deleted.
    DWORD result = t->ReturnValue;
    bool freeIt = t->FreeOnTerminate;
    t->finished_ = true;
    if (freeIt)
        delete t;
    return result;
}

void TThread::Resume() {
    if (suspended_) {
        suspended_ = false;
        ResumeThread(handle_);
    }
}

DWORD TThread::WaitFor() {
    // A thread waiting on its own handle would block forever.
    if (GetCurrentThreadId() == id_)
        throw Exception("A thread cannot wait for itself");
    // A box this thread asked the main thread for, running lower on the
    // main thread's stack, cannot end while it waits here.
    ReleaseHandOversOf(id_);
    HANDLE h = handle_;
    for (;;) {
        // The wait ends when the thread finishes or fails. Any queued input wakes it so that
        // messages, including ones the worker sends to this thread, are processed.
        DWORD r = MsgWaitForMultipleObjects(1, &h, FALSE, INFINITE, QS_ALLINPUT);
        if (r == WAIT_OBJECT_0 || r == WAIT_FAILED)
            break;
        Application->ProcessMessages();
    }
    DWORD code = 0;
    // The exit code is the ReturnValue that ThreadProc returned.
    GetExitCodeThread(h, &code);
    return code;
}

// The entries are ordered like TThreadPriority, so the enum value is the index.
static const int kPriorities[] = {THREAD_PRIORITY_IDLE,         THREAD_PRIORITY_LOWEST,
                                  THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_NORMAL,
                                  THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_HIGHEST,
                                  THREAD_PRIORITY_TIME_CRITICAL};

TThreadPriority TThread::Priority() const {
    int p = GetThreadPriority(handle_);
    // A priority that is not in the table is reported as tpNormal.
    for (int i = 0; i < 7; ++i)
        if (kPriorities[i] == p)
            return static_cast<TThreadPriority>(i);
    return tpNormal;
}

void TThread::SetPriority(TThreadPriority p) {
    // p is used directly as an index into the 7 entries.
    SetThreadPriority(handle_, kPriorities[p]);
}

} // namespace forms
