/*
 * Holds the out-of-line definition of the callback base's virtual destructor.
 */
#include "viewer_control/ZValueDecodingCallbackInterface.h"

ZValueDecodingCallbackInterface::~ZValueDecodingCallbackInterface() = default;
