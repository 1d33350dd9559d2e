#pragma once

// Statuses that a caller deliberately does not act on. Every function that
// reports success or failure is [[nodiscard]]; where a caller has nothing to
// do with a failure, it says so by name instead of casting to void.
//
//   BestEffort(connection.Close());   // on the way out; the report holds any error
//
// Functions that raise an error and hand back its code for the caller's
// convenience (SetRootError, AddCascadedError) are not statuses and need
// neither.

// A step tried on a best-effort basis: closing on the way out, a courtesy
// message to a peer that is going away, a state change made while already
// failing. Whatever went wrong is in the thread's error report; the caller
// goes on the same way either way.
template <typename Status>
constexpr void BestEffort(const Status&) noexcept
{
}
