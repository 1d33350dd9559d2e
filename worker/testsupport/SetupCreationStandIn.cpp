// The set-up creation is not yet part of the worker library; until it is,
// the states' tests link against this stand-in, which builds no set-up. The
// real definition replaces it (it is weak), and this file goes the day the
// set-up creation lands.

#include <string>

#include "worker/SetupXmlRequest.h"
#include "worker/VornWorker.h"

__attribute__((weak)) int VornWorker::CreateXml(const SetupXmlRequest&, std::string& xml)
{
    xml.clear();
    return 1;
}
