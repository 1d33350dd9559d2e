#pragma once
// The reply that confirms a request (152): an empty frame whose reference
// number is the sequence number of the request it confirms.
//
//   ZMessageAcknowledgement ack(request->GetSequenceNumber());
//   connection.Send(ack);

#include "net/ZMessageEmpty.h"

class ZMessageAcknowledgement : public ZMessageEmpty {
    VORN_DECLARE_CLASS(ZMessageAcknowledgement)
public:
    explicit ZMessageAcknowledgement(uint16_t referenceNumber = 0) : ZMessageEmpty(referenceNumber) {}
};
