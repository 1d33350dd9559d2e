#pragma once
// The keyboard the probe library's key triggers poll: a test whether a key is
// waiting and an unechoed read of one key code, where an extended key (cursor
// keys, Insert, Delete, function keys) arrives as a prefix byte (0 or 0xE0)
// followed by its second code. A console program installs a source that maps
// its terminal's keys to these codes; without one no key is ever waiting.
//
// Process-wide: set it before key triggers are polled (any thread may set it;
// the key triggers' polls drain it one at a time). The source is borrowed and
// must outlive its use.

class KeySource {
public:
    virtual ~KeySource() = default;
    virtual bool KeyWaiting() = 0;
    // The next code, 0 to 255; only called when KeyWaiting said so.
    virtual int ReadKey() = 0;
};

// Null: no keyboard.
void SetKeySource(KeySource* source);
KeySource* GetKeySource();
