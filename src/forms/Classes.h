// Base classes of the library: objects with a class name, components with a
// name, an owner and a tag, event types, string lists and threads.
#pragma once

#include <windows.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace forms {

// The library's exception; anything derived from std::exception that reaches
// a window procedure or event boundary is shown by the application object.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TObject {
public:
    virtual ~TObject() = default;
    // The most derived class's own name ("TButton", "TfrmMain"), without
    // namespaces; a derived class reports its own name, not its base's.
    std::string ClassName() const;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// Binds a member function as an event handler: Bind(this, &TfrmX::btnOkClick).
template <class C, class R, class... A> auto Bind(C* obj, R (C::*method)(A...)) {
    return [obj, method](A... args) { return (obj->*method)(args...); };
}

class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    std::string Name;
    int Tag = 0;

    TComponent* Owner() const { return owner_; }
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int i) const { return components_.at(i); }
    // The owned component of that name, or null.
    TComponent* FindComponent(const std::string& name) const;

    void InsertComponent(TComponent* c);
    void RemoveComponent(TComponent* c);
    // Frees the owned components, last created first.
    void DestroyComponents();
    // Runs the destruction hooks (BeforeDestruction) and deletes the object.
    // Forms and controls are freed this way so that their OnDestroy handlers
    // run while the whole object still exists.
    void Free();

    // Runs once the form that owns the component is complete, before its
    // OnCreate (the place to finish a layout that needs every property).
    virtual void Loaded() {}

protected:
    virtual void BeforeDestruction() {}

private:
    TComponent* owner_ = nullptr;
    std::vector<TComponent*> components_;
};

// Frees a component and clears the pointer.
template <class T> void FreeAndNil(T*& p) {
    if (p) {
        T* q = p;
        p = nullptr;
        q->Free();
    }
}

// A list of strings; controls give their items and lines through this
// interface, TStringList keeps them in memory.
class TStrings : public TObject {
public:
    virtual int Count() const = 0;
    virtual std::string Get(int index) const = 0;
    virtual void Put(int index, const std::string& s) = 0;
    virtual void Insert(int index, const std::string& s) = 0;
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;

    int Add(const std::string& s);
    void Append(const std::string& s) { Add(s); }
    int IndexOf(const std::string& s) const;
    std::string operator[](int index) const { return Get(index); }
    std::string Strings(int index) const { return Get(index); }
    // Lines joined, each followed by CR LF; setting splits at CR LF, LF or CR.
    std::string Text() const;
    void SetText(const std::string& text);
    // Text with commas between the items.
    std::string CommaText() const;
    void Assign(const TStrings& other);
    void AddStrings(const TStrings& other);
    // CR LF separated text file in the ANSI code page; throws Exception when
    // the file can't be read or written.
    void LoadFromFile(const std::string& path);
    void SaveToFile(const std::string& path) const;

    // Called after any change (set by the owning control or by users).
    TNotifyEvent OnChange;

protected:
    void Changed();
    int updateCount_ = 0;
};

class TStringList : public TStrings {
public:
    TStringList() = default;
    TStringList(const TStringList& o) : TStrings(), Sorted(o.Sorted), items_(o.items_) {}
    TStringList& operator=(const TStringList& o) {
        items_ = o.items_;
        Changed();
        return *this;
    }
    int Count() const override { return static_cast<int>(items_.size()); }
    std::string Get(int index) const override;
    void Put(int index, const std::string& s) override;
    void Insert(int index, const std::string& s) override;
    void Delete(int index) override;
    void Clear() override;
    void Sort();
    void Exchange(int i, int j);

    // When set, Add inserts in order (byte-wise, case-insensitive ANSI).
    bool Sorted = false;
    int AddSorted(const std::string& s);

private:
    std::vector<std::string> items_;
};

enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// A worker thread: derive, override Execute, construct suspended or not.
// The object is freed by its starter (or by itself with FreeOnTerminate).
class TThread : public TObject {
public:
    explicit TThread(bool CreateSuspended);
    ~TThread() override;
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    void Resume();
    void Start() { Resume(); }
    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }
    // Waits until Execute has returned, letting the calling thread's messages
    // run meanwhile (a SendMessage from the worker is never dead-locked).
    DWORD WaitFor();
    bool Finished() const { return finished_; }

    TThreadPriority Priority() const;
    void SetPriority(TThreadPriority p);
    HANDLE Handle() const { return handle_; }
    DWORD ThreadID() const { return id_; }
    bool FreeOnTerminate = false;
    DWORD ReturnValue = 0;
    // The message of an exception that escaped Execute, empty if none.
    std::string FatalException;

protected:
    virtual void Execute() = 0;

private:
    static DWORD WINAPI ThreadProc(LPVOID p);
    HANDLE handle_ = nullptr;
    DWORD id_ = 0;
    volatile bool terminated_ = false;
    volatile bool finished_ = false;
    bool suspended_ = false;
};

} // namespace forms
