/*
 * Enters the error texts of the reference library, and those of the three libraries registered
 * before it, into the process-wide error map. The texts sit in one constant table, which is handed
 * over as a span from inside a run-once initialiser. Code that reports an error by its number, as
 * the channel group encoder does through SetRootErrorFromMap, depends on this having run, so it
 * belongs before the first use of the library.
 */
#include "reference/ReferenceRegistration.h"

#include <span>

#include "archive/ArchiveRegistration.h"
#include "core/ZErrorMap.h"
#include "reference/ScenovaChannelgroupEncoder.h"
#include "settings/SettingsRegistration.h"
#include "setup_model/SetupModelRegistration.h"

namespace {

// The texts as every version of the system registered them; user messages and
// the error-code export key on them, so they stay byte for byte. The channel,
// the payloads, the result files and the camera model report their failures
// through results of their own and register none.
std::span<const ErrorText> ReferenceErrorTexts()
{
    // Each entry is code, flag, text. The flag tells whether the error starts a tree: it is false
    // where the text reports that an inner call failed, as 1340408 does for GenerateTemplateVRML()
    // or 1340509 for AddCamera(), and true where the fault is found on the spot, as with 1340515
    // for a null model. A new entry has to choose its flag the same way.
    static constexpr ErrorText kTexts[] = {
        {SCENOVACHANNELGROUPENCODER_ENCODECHANNELGROUP_ZVALUESISNULL, true,
         "ScenovaChannelgroupEncoder::EncodeChannelgroup() Error  \n\t  The vectorpointer to the zvalues is NULL. "
         "Send an empty vector if you want nothing to encode. "
         "(SCENOVACHANNELGROUPENCODER_ENCODECHANNELGROUP_ZVALUESISNULL)"},
        {SCENOVACHANNELGROUPENCODER_ENCODECHANNELGROUP_ZVALUEISNULL, true,
         "ScenovaChannelgroupEncoder::EncodeChannelgroup() Error  \n\t  A pointer to a ZValue is NULL. Unable to "
         "encode this. (SCENOVACHANNELGROUPENCODER_ENCODECHANNELGROUP_ZVALUEISNULL)"},
        // Such a group is refused; its 16-bit length never wraps round.
        {SCENOVACHANNELGROUPENCODER_ENCODECHANNELGROUP_GROUPTOOLARGE, true,
         "ScenovaChannelgroupEncoder::EncodeChannelgroup() Error  \n\t  The channel group is larger than 65535 "
         "bytes. Send fewer values or a shorter name. "
         "(SCENOVACHANNELGROUPENCODER_ENCODECHANNELGROUP_GROUPTOOLARGE)"},
        // The scene of the automatic reference procedure.
        {1340400, true,
         "VornXmlVisualisation::AddObject() \t Error - the specified node name is not a valid VRML name. (VORNXMLVISUALISATION_NOT_A_VALID_VRML_NODE_NAME)"},
        {1340401, true,
         "VornXMLVisualisation::AddCamera() \t Error - a camera is already defined. (VORNXMLVISUALISATION_A_CAMERA_ALREADY_DEFINED)"},
        {1340402, true,
         "VornXMLVisualisation::AddVolume() \t Error - a volume is already defined. (VORNXMLVISUALISATION_A_VOLUME_ALREADY_DEFINED)"},
        {1340403, true,
         "VornXMLVisualistaion::AddEzq() \t Error - an Ezq model is already defined. (VORNXMLVISUALISATION_AN_EZQ_ALREADY_DEFINED)"},
        {1340404, true,
         "VornXMLVisualisation - the specifed VRML template file is not valid. (VORNXMLVISUALISATION_NOT_A_VALID_VRML_TEMPLATE_FILE)"},
        {1340405, true,
         "VornXMLVisualisation - no objects are found in the template VRML file. (VORNXMLVISUALISATION_NO_OBJECTS_DEFINED)"},
        {1340406, true,
         "VornXMLVisualisation - an object can not be defined.(VORNXMLVISUALISATION_AN_OBJECT_CAN_NOT_BE_GENERATED)"},
        {1340407, true,
         "VornXMLVisualisation::GenerateTemplateVRML() - Error can not write VRML nodes.(VORNXMLVISUALISATION_CAN_NOT_WRITE_NODES)"},
        {1340408, false,
         "VornXMLVisualisation::GenerateVisualisation() \t Error - GenerateTemplateVRML() failed.(VORNXMLVISUALISATION_CAN_NOT_GENERATETEMPLATE)"},
        // The procedure's own scene.
        {1340509, false,
         "COxdUtility::InitAcquisitionWindow() \t Error - AddCamera() failed.(VORNOXDUTILITY_INIT_ACQUISITION_WINDOW_ADD_CAMERA_FAILED)"},
        {1340510, false,
         "COxdUtility::InitAcquisitionWindow() \t Error - AddVolume() failed.(VORNOXDUTILITY_INIT_ACQUISITION_WINDOW_ADD_VOLUME_FAILED)"},
        {1340511, false,
         "COxdUtility::InitAcquisitionWindow() \t Error - AddTargetPosition() failed.(VORNOXDUTILITY_INIT_ACQUISITION_WINDOW_ADD_TARGET_POSITION_FAILED)"},
        {1340512, false,
         "COxdUtility::InitAcquisitionWindow() \t Error - AddLed() failed.(VORNOXDUTILITY_INIT_ACQUISITION_WINDOW_ADD_LED_FAILED)"},
        {1340513, false,
         "COxdUtility::InitAcquisitionWindow() \t Error - AddEzq() failed.(VORNOXDUTILITY_INIT_ACQUISITION_WINDOW_ADD_EZQ_FAILED)"},
        {1340514, false,
         "COxdUtility::InitAcquisitionWindow() \t Error - GenerateVisualisation() failed.(VORNOXDUTILITY_INIT_ACQUISITION_WINDOW_GENERATE_VISUALISATION_FAILED)"},
        {1340515, true,
         "COxdUtility::InitAcquisitionWindow() \t Error - m_pEzqModel is NULL.(VORNOXDUTILITY_INIT_ACQUISITION_WINDOW_NO_EZQ_MODEL_LOADED)"},
    };
    // The span only points at the table and owns nothing. It stays valid after the return because
    // the table is static; a plain local array would be gone by then.
    return kTexts;
}

}  // namespace

// May be called any number of times, as the tests do at their start: the first call does the work
// and later ones find it done.
void RegisterReferenceLibrary()
{
    // The initialiser of a local static runs once even when several threads arrive together; the
    // others wait until it has finished. Should it throw, the next call tries again. None of the
    // functions called inside may call back into RegisterReferenceLibrary, as entering the
    // initialiser again while it runs is undefined behaviour.
    static const bool registered = [] {
        RegisterArchiveLibrary();
        RegisterSettingsLibrary();
        RegisterSetupModelLibrary();
        // The library's own entries go in last, after the libraries it builds on have registered
        // theirs.
        ZErrorMap::GetInstance().AddEntries(ReferenceErrorTexts());
        // The value carries no meaning; it only gives the static something to be initialised with.
        return true;
    }();
    (void)registered;
}
