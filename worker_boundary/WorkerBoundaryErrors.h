#pragma once
// Error codes of the lists between the worker and the command side. They
// carry the command processor's class number (1581): the processor met the
// first of them, and command/CommandRegistration.cpp registers their texts.

// A full list dropped its oldest entry (data blocks, results); logged only.
constexpr int VORNCOMMANDPROCESSOR_LIST_OVERFLOW = 158140;
// A full list refused a new entry (commands, state changes, button events);
// raised in the pushing thread, which reports it to its caller.
constexpr int VORNCOMMANDPROCESSOR_LIST_FULL = 158141;
