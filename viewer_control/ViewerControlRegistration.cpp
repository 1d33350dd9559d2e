/*
 * Puts the viewer's error texts into the process-wide error map, so that a numeric code can be
 * turned into a message. Two helpers each hand out a view of a constant table, one for the channel
 * group decoder and its callbacks, one for the description parser; an entry pairs a code with a
 * flag and its text. The single public function runs the archive library's registration first,
 * then passes both tables to the map, and does this once per process however often it is called.
 * It has to run before code that relies on these texts, which is why programs call it at the start
 * of main() and test binaries before their tests.
 */
#include "viewer_control/ViewerControlRegistration.h"

#include <span>

#include "archive/ArchiveRegistration.h"
#include "core/ZErrorMap.h"
#include "viewer_control/ScenovaChannelgroupDecoder.h"
#include "viewer_control/VRMLReader.h"
#include "viewer_control/ZXMLParser.h"

namespace {

// The decoder's texts, the host encoder's two (registered here as well, as
// every viewer did) and those of the decoding callbacks. 1290106 to 1290108
// are this viewer's own: older viewers let those groups and channels through.
std::span<const ErrorText> DecoderErrorTexts()
{
    // An entry holds the code, the root flag and the text. The flag is true where the text states
    // a cause of its own, such as a channel number beyond 65534, and false for the five entries
    // that give just a method's name or signature: the general Register one and the four
    // AttachToDecoder ones. Turning a flag therefore changes which codes start an error tree, even
    // if the text stays the same. The 65534 is plain text with no assertion in this file behind
    // it, so a change of the decoder's channel limit has to be carried over by hand.
    static constexpr ErrorText kTexts[] = {
        {SCENOVACHANNELGROUPDECODER_DECODECHANNELGROUP_TYPEMISMATCH, true,
         "ScenovaChannelgroupDecoder::DecodeChannelgroup() Error  \n\t The specified channel type in the extern route description of the xml file is not compatible with the type of ZValues you are actually sending over that channel. (SCENOVACHANNELGROUPDECODER_DECODECHANNELGROUP_TYPEMISMATCH)"},
        {SCENOVACHANNELGROUPDECODER_REGISTER, false,
         "ScenovaChannelgroupDecoder::Register(std::string controlPathName, int groupNumber, unsigned int channelNumber, ZValueDecodingCallbackInterface* decodingCallback) Error \n\t (SCENOVACHANNELGROUPDECODER_REGISTER)"},
        {SCENOVACHANNELGROUPDECODER_REGISTER1D_CHANNELALREADYREGISTERED, true,
         "ScenovaChannelgroupDecoder::Register1D() Error \n\t You can not register an external 1D route to this scene node because the node is already in use by another external route. (SCENOVACHANNELGROUPDECODER_REGISTER1D_CHANNELALREADYREGISTERED)"},
        {SCENOVACHANNELGROUPDECODER_REGISTER3D_CHANNELALREADYREGISTERED, true,
         "ScenovaChannelgroupDecoder::Register3D() Error \n\t You can not register an external 3D route to this scene node because the node is already in use by another external route. (SCENOVACHANNELGROUPDECODER_REGISTER3D_CHANNELALREADYREGISTERED)"},
        {SCENOVACHANNELGROUPDECODER_REGISTER6D_CHANNELALREADYREGISTERED, true,
         "ScenovaChannelgroupDecoder::Register6D() Error \n\t You can not register an external 6D route to this scene node because the node is already in use by another external route. (SCENOVACHANNELGROUPDECODER_REGISTER6D_CHANNELALREADYREGISTERED)"},
        {SCENOVACHANNELGROUPDECODER_REGISTERTIME_CHANNELALREADYREGISTERED, true,
         "ScenovaChannelgroupDecoder::RegisterTime() Error \n\t You can not register an external Time route to this scene node because the node is already in use by another external route. (SCENOVACHANNELGROUPDECODER_REGISTERTIME_CHANNELALREADYREGISTERED)"},
        {SCENOVACHANNELGROUPDECODER_REGISTER_CHANNELOUTOFRANGE, true,
         "ScenovaChannelgroupDecoder::Register() Error \n\t The channel number is beyond the last channel a channel group can carry (65534). (SCENOVACHANNELGROUPDECODER_REGISTER_CHANNELOUTOFRANGE)"},
        {SCENOVACHANNELGROUPDECODER_DECODECHANNELGROUP_TRUNCATED, true,
         "ScenovaChannelgroupDecoder::DecodeChannelgroup() Error \n\t The channel group ends before the fields it announces. (SCENOVACHANNELGROUPDECODER_DECODECHANNELGROUP_TRUNCATED)"},
        {SCENOVACHANNELGROUPDECODER_DECODECHANNELGROUP_UNKNOWNVALUETYPE, true,
         "ScenovaChannelgroupDecoder::DecodeChannelgroup() Error \n\t A channel carries a value type that the viewer does not know. (SCENOVACHANNELGROUPDECODER_DECODECHANNELGROUP_UNKNOWNVALUETYPE)"},
        {1290200, true,
         "ScenovaChannelgroupEncoder::EncodeChannelgroup() Error  \n\t  The vectorpointer to the zvalues is NULL. Send an empty vector if you want nothing to encode. (SCENOVACHANNELGROUPENCODER_ENCODECHANNELGROUP_ZVALUESISNULL)"},
        {1290201, true,
         "ScenovaChannelgroupEncoder::EncodeChannelgroup() Error  \n\t  A pointer to a ZValue is NULL. Unable to encode this. (SCENOVACHANNELGROUPENCODER_ENCODECHANNELGROUP_ZVALUEISNULL)"},
        {ZVALUEDECODINGCALLBACKINTERFACE1D_ATTACHTODECODER, false,
         "ZValueDecodingCallbackInterface1D::AttachToDecoder() Error  \n\t (ZVALUEDECODINGCALLBACKINTERFACE1D_ATTACHTODECODER)"},
        {ZVALUEDECODINGCALLBACKINTERFACE3D_ATTACHTODECODER, false,
         "ZValueDecodingCallbackInterface3D::AttachToDecoder(std::string controlPathName, int groupNumber, unsigned int channelNumber, ScenovaChannelgroupDecoder* decoder) Error  \n\t (ZVALUEDECODINGCALLBACKINTERFACE3D_ATTACHTODECODER)"},
        {ZVALUEDECODINGCALLBACKINTERFACE6D_ATTACHTODECODER, false,
         "ZValueDecodingCallbackInterface6D::AttachToDecoder(std::string controlPathName, int groupNumber, unsigned int channelNumber, ScenovaChannelgroupDecoder* decoder) Error  \n\t (ZVALUEDECODINGCALLBACKINTERFACE6D_ATTACHTODECODER)"},
        {ZVALUEDECODINGCALLBACKINTERFACETIME_ATTACHTODECODER, false,
         "ZValueDecodingCallbackInterfaceTime::AttachToDecoder(std::string controlPathName, int groupNumber, unsigned int channelNumber, ScenovaChannelgroupDecoder* decoder) Error  \n\t (ZVALUEDECODINGCALLBACKINTERFACETIME_ATTACHTODECODER)"},
    };
    // The array converts to a span that takes its length from the array, 15 entries here, so a new
    // row needs no count adjusted in this function. A span owns nothing: it is a pointer and a
    // length. The result stays valid after the return because the array is static; as an ordinary
    // local it would be gone by the time the map reads it. Being constexpr, the table is also
    // complete before any code runs, so a call during the start-up of another source file would
    // still find it filled.
    return kTexts;
}

// The limits that the texts of 1290831 to 1290833 name.
static_assert(VRML::kMaxSceneDepth == 100 && VRML::kMaxSceneRecords == 100000 &&
              VRML::kMaxSceneCopiedElements == 2000000);

// The texts as every version of the viewer registered them; user messages and
// the error-code export key on them, so they stay byte for byte (spelling
// included). Most reader codes from 1290809 on are registered and never raised.
std::span<const ErrorText> DescriptionReaderErrorTexts()
{
    // The texts carry their limits as literal digits, so nothing updates them when a constant
    // changes; the static_assert above turns that into a build error. Raising kMaxSceneDepth from
    // 100 to 120, for example, stops compilation until someone has looked at the "100 levels" text
    // and at the assertion, and the stored texts that the test compares with must then follow too.
    // The build budget entry names no figure and so needs no such check. Four rows have a false
    // root flag: 1290813, 1290855, 1290860 and 1290863. Each text ends with a symbolic name in
    // brackets, also where the row gives its code as a bare number.
    static constexpr ErrorText kTexts[] = {
        {ZVISUALISATIONXMLREADER_PARSE_BADXMLFILE, true,
         "ZXMLParser::Parse() Error  \n\t The reveived xml file has bad form or does not contain a visualisation element! Unable parse this file without a proper visualisation xml element. (ZVISUALISATIONXMLREADER_PARSE_BADXMLFILE)"},
        {ZVISUALISATIONXMLREADER_PARSE_NOFROMATTRIBUTE, true,
         "ZXMLParser::Parse() Error  \n\t An external route has no 'from' attribute. See the annotated xml file for more information. (ZVISUALISATIONXMLREADER_PARSE_NOFROMATTRIBUTE)"},
        {ZVISUALISATIONXMLREADER_PARSE_NOTOATTRIBUTE, true,
         "ZXMLParser::Parse() Error  \n\t An external route has no 'to' attribute. See the annotated xml file for more information. (ZVISUALISATIONXMLREADER_PARSE_NOTOATTRIBUTE)"},
        {ZVISUALISATIONXMLREADER_PARSE_BADFROMATTRIBUTE, true,
         "ZXMLParser::Parse() Error  \n\t An external route has a malformed 'from' attribute. See the annotated xml file for more information. (ZVISUALISATIONXMLREADER_PARSE_BADFROMATTRIBUTE)"},
        {ZVISUALISATIONXMLREADER_PARSE_BADTOATTRIBUTE, true,
         "ZXMLParser::Parse() Error  \n\t An external route has a malformed 'to' attribute. See the annotated xml file for more information. (ZVISUALISATIONXMLREADER_PARSE_BADTOATTRIBUTE)"},
        {ZVISUALISATIONXMLREADER_PARSE_NOVISUALISATIONFOUND, true,
         "ZXMLParser::Parse() Error  \n\t There is no 'Visualisation' element found in the xml file. (ZVISUALISATIONXMLREADER_PARSE_NOVISUALISATIONFOUND)"},
        {ZVISUALISATIONXMLREADER_PARSE_BADCOLOURMAP, true,
         "ZXMLParser::Parse() Error  \n\t A colourmap is unreadable or has invalid dimensions. (ZVISUALISATIONXMLREADER_PARSE_BADCOLOURMAP)"},
        {ZVISUALISATIONXMLREADER_PARSE_BADINVALIDCOLOURMAP, true,
         "ZXMLParser::Parse() Error  \n\t An invalidcolourmap is unreadable or has invalid dimensions. (ZVISUALISATIONXMLREADER_PARSE_BADINVALIDCOLOURMAP)"},
        {ZVISUALISATIONXMLREADER_PARSE_NOSCENE, true,
         "ZXMLParser::Parse() Error  \n\t No scene description found in the visualisation component of your xml file. (ZVISUALISATIONXMLREADER_PARSE_NOSCENE)"},
        {1290809, true,
         "ZXMLParser::Parse() Error  \n\t Malformed scene description found in xml file. (ZVISUALISATIONXMLREADER_PARSE_BADSCENE)"},
        {ZVISUALISATIONXMLREADER_PARSE_BADSCALE, true,
         "ZXMLParser::Parse() Error  \n\t An ExternRoute conatains an invalid scale factor. See Annotated file for more information. (ZVISUALISATIONXMLREADER_PARSE_BADSCALE)"},
        {ZVISUALISATIONXMLREADER_PARSE_BADRENDERINVALIDS, true,
         "ZXMLParser::Parse() Error  \n\t Render Invalids should be 'freeze' or 'hide'. (ZVISUALISATIONXMLREADER_PARSE_BADRENDERINVALIDS)"},
        {1290813, false,
         "ZXMLParser::Parse() Error \n\t (ZVISUALISATIONXMLREADER_PARSE)"},
        {1290814, true,
         "ZXMLParser::Parse() Error  \n\t The EXTERNPROTO statement is forbidden in the scene description. (ZVISUALISATIONXMLREADER_PARSE_EXTERNPROTOFORBIDDEN)"},
        {1290815, true,
         "ZXMLParser::Parse() Error  \n\t The target node in the route is already in use. Dicrecting multiple channels to the same target node is forbidden. (ZVISUALISATIONXMLREADER_PARSE_TARGETNODEINUSE)"},
        {ZVISUALISATIONXMLREADER_PARSE_EMPTYTARGETATTRIBUTE, true,
         "ZXMLParser::Parse() Error  \n\t An empty target attribute name is forbidden. Leave away the dot after the target node name when you want to use optional target field names. (ZVISUALISATIONXMLREADER_PARSE_EMPTYTARGETATTRIBUTE)"},
        {1290817, true,
         "ZXMLParser::Parse() Error  \n\t The Anchor statement is forbidden in the scene description. (ZVISUALISATIONXMLREADER_PARSE_ANCHORFORBIDDEN)"},
        {ZVISUALISATIONXMLREADER_PARSE_MULTIPLEVISUALISATIONSFOUND, true,
         "ZXMLParser::Parse() Error  \n\t Multiple visualisations in your xml file is forbidden. See annotated file. (ZVISUALISATIONXMLREADER_PARSE_MULTIPLEVISUALISATIONSFOUND)"},
        {ZVISUALISATIONXMLREADER_PARSE_MULTIPLELABELSFORBIDDEN, true,
         "ZXMLParser::Parse() Error  \n\t The visualisation component of your xml file has multiple lables. This is forbidden, please enter zero or one label. See annotated file. (ZVISUALISATIONXMLREADER_PARSE_MULTIPLELABELSFORBIDDEN)"},
        {ZVISUALISATIONXMLREADER_PARSE_MULTIPLESETTINGSFORBIDDEN, true,
         "ZXMLParser::Parse() Error  \n\t The visualisation component of your xml file has multiple settings. This is forbidden, please enter zero or one settings. See annotated file. (ZVISUALISATIONXMLREADER_PARSE_MULTIPLESETTINGSFORBIDDEN)"},
        {ZVISUALISATIONXMLREADER_PARSE_MULTIPLERENDERINVALIDSFORBIDDEN, true,
         "ZXMLParser::Parse() Error  \n\t The settings in the visualisation component of your xml file has multiple renderinvalids. This is forbidden, please enter zero or one renderinvalids. See annotated file. (ZVISUALISATIONXMLREADER_PARSE_MULTIPLERENDERINVALIDSFORBIDDEN)"},
        {ZVISUALISATIONXMLREADER_PARSE_MULTIPLESETTINGSCOLOURMAPSFORBIDDEN, true,
         "ZXMLParser::Parse() Error  \n\t The settings in the visualisation component of your xml file has multiple colourmaps. This is forbidden, please enter zero or one colourmaps. See annotated file. (ZVISUALISATIONXMLREADER_PARSE_MULTIPLESETTINGSCOLOURMAPSFORBIDDEN)"},
        {ZVISUALISATIONXMLREADER_PARSE_MULTIPLESETTINGSINVALIDCOLOURMAPSFORBIDDEN, true,
         "ZXMLParser::Parse() Error  \n\t The settings in the visualisation component of your xml file has multiple invalidcolourmaps. This is forbidden, please enter zero or one invalidcolourmaps. See annotated file. (ZVISUALISATIONXMLREADER_PARSE_MULTIPLESETTINGSINVALIDCOLOURMAPSFORBIDDEN)"},
        {ZVISUALISATIONXMLREADER_PARSE_MULTIPLESCENESFORBIDDEN, true,
         "ZXMLParser::Parse() Error  \n\t Your Visualisation component in the xml file contains multiple scenes. This is forbidden, please enter zero or one scenes. See annotated file. (ZVISUALISATIONXMLREADER_PARSE_MULTIPLESCENESFORBIDDEN)"},
        {ZVISUALISATIONXMLREADER_PARSE_MULTIPLEVERSIONSFORBIDDEN, true,
         "ZXMLParser::Parse() Error  \n\t Your Visualisation component in the xml file contains multiple version numbers. This is forbidden, please enter exactly one version number. See annotated file. (ZVISUALISATIONXMLREADER_PARSE_MULTIPLEVERSIONSFORBIDDEN)"},
        {ZVISUALISATIONXMLREADER_PARSE_VERSIONNUMBERNOTSUPPORTED, true,
         "ZXMLParser::Parse() Error  \n\t Your Visualisation component in the xml file has a version number that is not supported by this version of the Scenova ActiveX Component. See annotated file. (ZVISUALISATIONXMLREADER_PARSE_VERSIONNUMBERNOTSUPPORTED)"},
        {ZVISUALISATIONXMLREADER_PARSE_NOVERSIONFOUND, true,
         "ZXMLParser::Parse() Error  \n\t Your Visualisation component in the xml file contains no version number! You must enter a version number. See annotated file. (ZVISUALISATIONXMLREADER_PARSE_NOVERSIONFOUND)"},
        {ZVISUALISATIONXMLREADER_PARSE_MULTIPLECOLOURMAPSFORBIDDEN, true,
         "ZXMLParser::Parse() Error  \n\t An External route contains multiple colourmaps! You must enter one or zero colourmaps per external route. See annotated file. (ZVISUALISATIONXMLREADER_PARSE_MULTIPLECOLOURMAPSFORBIDDEN)"},
        {ZVISUALISATIONXMLREADER_PARSE_MULTIPLEINVALIDCOLOURMAPSFORBIDDEN, true,
         "ZXMLParser::Parse() Error  \n\t An External route contains multiple invalidcolourmaps! You must enter one or zero invalidcolourmaps per external route. See annotated file. (ZVISUALISATIONXMLREADER_PARSE_MULTIPLEINVALIDCOLOURMAPSFORBIDDEN)"},
        {ZVISUALISATIONXMLREADER_PARSE_BADSCENEFORMATATTRIBUTE, true,
         "ZXMLParser::Parse() Error  \n\t The 'format' attribute of your scene element in the xml file must be equal to 'VRML97'. (ZVISUALISATIONXMLREADER_PARSE_BADSCENEFORMATATTRIBUTE)"},
        // This viewer's own: the limits a scene meets, which older viewers
        // reported as 1290808.
        {ZVISUALISATIONXMLREADER_PARSE_SCENETOODEEP, true,
         "ZXMLParser::Parse() Error  \n\t The scene nests its nodes more than 100 levels deep, deeper than the viewer reads. (ZVISUALISATIONXMLREADER_PARSE_SCENETOODEEP)"},
        {ZVISUALISATIONXMLREADER_PARSE_SCENETOOMANYNODES, true,
         "ZXMLParser::Parse() Error  \n\t The scene makes more than 100000 nodes (the copies of USE included), more than the viewer reads. (ZVISUALISATIONXMLREADER_PARSE_SCENETOOMANYNODES)"},
        {ZVISUALISATIONXMLREADER_PARSE_SCENETOOMANYCOPIEDVALUES, true,
         "ZXMLParser::Parse() Error  \n\t The copies of USE in the scene copy more than 2000000 point, colour and index values, more than the viewer reads. (ZVISUALISATIONXMLREADER_PARSE_SCENETOOMANYCOPIEDVALUES)"},
        {ZVISUALISATIONXMLREADER_PARSE_SCENEBEYONDBUILDBUDGET, true,
         "ZXMLParser::Parse() Error  \n\t Drawing the scene would take more memory than the viewer allows for a scene. (ZVISUALISATIONXMLREADER_PARSE_SCENEBEYONDBUILDBUDGET)"},
        {1290840, true,
         "ZXMLParser::ConstructSceneMapping() Error  \n\t  There is no node found in the scene with this name. (ZVISUALISATIONXMLREADER_CONSTRUCTSCENEMAPPING_NODENAMENOTFOUND)"},
        {1290841, true,
         "ZXMLParser::ConstructSceneMapping() Error  \n\t  There are more than one nodes in the scene with the same node name where you want to map a channel onto. (ZVISUALISATIONXMLREADER_CONSTRUCTSCENEMAPPING_MULTIPLENODENAMESFOUND)"},
        {1290842, true,
         "ZXMLParser::ConstructSceneMapping() Error  \n\t  The node is found, but it does not contain a field with name you entered for the targetAttribute. (ZVISUALISATIONXMLREADER_CONSTRUCTSCENEMAPPING_NODEHASNOFIELDNAME)"},
        {1290843, true,
         "ZXMLParser::ConstructSceneMapping() Error  \n\t  The node is found, but it does not contain a field with name you entered for the targetAttribute. (ZVISUALISATIONXMLREADER_CONSTRUCTSCENEMAPPING_UNSUPPORTEDTYPEOFTARGETATTRIBUTE)"},
        {1290845, true,
         "ZXMLParser::ConstructSceneMapping() Error  \n\t  The target attribute field is of a type that can not accept this type of channel. Impossible to map this type of channel onto this attribute field. (ZVISUALISATIONXMLREADER_CONSTRUCTSCENEMAPPING_TARGETATTRIBUTEBADCHANNELTYPE)"},
        {1290850, true,
         "ZXMLParser::ConstructSceneMapping() Error  \n\t  This enumerated renderinvalid is impossible. Someone extended the enumerator types but did not update the code. (ZVISUALISATIONXMLREADER_CONSTRUCTSCENEMAPPING_IMPOSSIBLERENDERINVALIDENUMERATOR)"},
        {1290851, true,
         "ZXMLParser::ConstructSceneMapping() Error  \n\t  SFRotation: takes a 6D channel. The target node must be a Transform node. (ZVISUALISATIONXMLREADER_CONSTRUCTSCENEMAPPING_SFROTATIONMUSTBEINTRANSFORMNODE)"},
        {1290852, true,
         "ZXMLParser::ConstructSceneMapping() Error  \n\t  The target field was mentioned to be rotation for 6D but it is not. Should never happen, other error messages must have been appeared before this could be shown. (ZVISUALISATIONXMLREADER_CONSTRUCTSCENEMAPPING_FOUNDFIELDISNOTROTATIONFIELD)"},
        {1290853, true,
         "ZXMLParser::ConstructSceneMapping() Error  \n\t  SFTranslation: takes a 3D channel. The target node must be a Transform node. (ZVISUALISATIONXMLREADER_CONSTRUCTSCENEMAPPING_SFTANSLATIONMUSTBEINTRANSFORMNODE)"},
        {1290854, true,
         "ZXMLParser::ConstructSceneMapping() Error  \n\t  The target field was mentioned to be translation for 3D but it is not. Should never happen, other error messages must have been appeared before this could be shown. (ZVISUALISATIONXMLREADER_CONSTRUCTSCENEMAPPING_FOUNDFIELDISNOTTRANSLATIONFIELD)"},
        {1290855, false,
         "ZXMLParser::ConstructSceneMapping() Error \n\t (ZVISUALISATIONXMLREADER_CONSTRUCTSCENEMAPPING)"},
        {1290856, true,
         "ZXMLParser::ConstructSceneMapping() Error  \n\t  The target node is a transform node that occurs multiple times in the scene graph. This is forbidden because one can not cascade the material properties to himself. (ZVISUALISATIONXMLREADER_CONSTRUCTSCENEMAPPING_MULTIPLETRANSFORMTARGETSFORBIDDEN)"},
        {1290860, false,
         "ZXMLParser::RegisterStoredSceneMappings() Error  \n\t Your currently used scenemappings may be damaged, so we cleared all mappings. (ZVISUALISATIONXMLREADER_REGISTERSTOREDSCENEMAPPINGS)"},
        {1290861, true,
         "ZXMLParser::AddTargetNodeAndFieldToCheckList() Error \n\t The target field in this node is already in use by a previous defined external route. This is forbidden. (ZVISUALISATIONXMLREADER_ADDTARGETNODEANDFIELDTOCHECKLIST_TARGETFIELDINUSEBYANOTHEREXTERNALROUTE)"},
        {1290862, true,
         "ZXMLParser::ConstructListOfAllNamesIntree() Error \n\t There are nodes in the scene graph that have the same name. This is forbidden. Be sure that evere node has a unique name, or leave it nameless. (ZVISUALISATIONXMLREADER_CONSTRUCTLISTOFALLNAMESINTREE_MULTIPLENODESWITHSAMENAME)"},
        {1290863, false,
         "ZXMLParser::ConstructListOfAllNamesIntree() Error  \n\t (ZVISUALISATIONXMLREADER_CONSTRUCTLISTOFALLNAMESINTREE)"},
    };
    // Same lifetime rule as for the decoder table: the span points into a static array and can be
    // kept for the rest of the run. It covers 50 entries, which with the decoder's 15 make 65, the
    // number the registration test expects back. Adding or removing a row in either table thus
    // means changing that number and the stored text file along with it. Both arrays can be called
    // kTexts because each is local to its own function.
    return kTexts;
}

}  // namespace

// Can be called again at no cost beyond a check: the work hangs on the first complete run, and
// later calls return without touching the map. Nothing is reported to the caller, so a failure
// could show itself only as an exception, which passes through to whoever made the call. Programs
// and test binaries need just this one call for the viewer control, since it also covers the
// archive library.
void RegisterViewerControlLibrary()
{
    // The initialiser of a function-local static runs when control first reaches it, and the
    // language makes other threads arriving meanwhile wait until it has finished, so none of them
    // returns with the tables half registered. If a step throws, the variable counts as
    // uninitialised and the next call starts the lambda again from its first step, repeating those
    // that had already succeeded. The steps must not call this function themselves, even
    // indirectly: entering the initialiser again on the same thread is undefined behaviour. The
    // value itself is never used, hence the cast to void after it.
    static const bool registered = [] {
        // The library this one builds on goes first, so its registration has returned before the
        // viewer's own entries are added. Keeping the call inside the lambda puts it under the
        // same once-only guard, so repeated calls of the outer function don't reach the archive
        // registration again. A further library that the viewer control comes to link would get
        // its call here as well, which spares each program from having to know the list.
        RegisterArchiveLibrary();
        // GetInstance() gives access to the one map that the whole process shares, so what is
        // added here is seen by code outside the viewer control too. The span refers to storage
        // that lasts as long as the program, so this call is sound whether the map copies the
        // entries or merely points at them. Someone who replaces the table with one built at run
        // time would have to settle that question first.
        ZErrorMap::GetInstance().AddEntries(DecoderErrorTexts());
        // The parser's table is a separate call because it is a separate array; the two are never
        // joined. A third table would need its own line here: defining a function that returns one
        // registers nothing by itself, and its codes would stay without a text from this library.
        // Such a line belongs before the return, inside the lambda, to stay under the once-only
        // guard.
        ZErrorMap::GetInstance().AddEntries(DescriptionReaderErrorTexts());
        // Reached only after the three calls above have returned normally, so the static is either
        // true or not yet initialised, and false never occurs. The lambda returns a value merely
        // because a static variable needs something to be initialised with; that is what ties the
        // calls to its one-time initialisation.
        return true;
    }();
    (void)registered;
}
