/*
 * Enters the XML archive's error texts, the value error texts and two helpers of core that write
 * archives into the process, once. The archive texts sit in a constant table that
 * ArchiveXmlErrorTexts hands out as a view, and RegisterArchiveLibrary passes that view to the
 * shared ZErrorMap after registering core. A caller needs no separate call for core and may repeat
 * this one. The registration test compares texts and flags with a stored list, so a change in the
 * table has to be matched there.
 */
#include "archive/ArchiveRegistration.h"

#include <span>

#include "archive/ZArchiveXML.h"
#include "archive/ZErrorMapExport.h"
#include "archive/ZLoggerBinaryDump.h"
#include "archive/internal/ValueErrorTexts.h"
#include "core/CoreRegistration.h"
#include "core/ZErrorMap.h"

namespace {

// The texts as every version of the system registered them; user messages and the
// error-code export key on them, so they stay byte for byte.
std::span<const ErrorText> ArchiveXmlErrorTexts()
{
    // A row holds a code, a root flag and the text. The flag tells whether the code starts an
    // error tree, so it must be kept like the wording, and so must the uneven blanks, tabs and
    // line breaks. The code's name in parentheses keeps rows apart whose wording is otherwise
    // equal, such as READOBJECTMAP and READOBJECTMAP_VALUENOTFOUND. Marks such as ${filepath} or
    // ${maxBytes} are stored as they stand, so their names are part of the text too. In the last
    // two rows adjacent literals join without a separator, so the blank before a closing quote
    // must stay.
    static constexpr ErrorText kTexts[] = {
        {ZARCHIVEXML_READOBJECT_ANYOBJECT, false, "ZArchiveXML::ReadObject(ZAnyObject*) Error  \n\t (ZARCHIVEXML_READOBJECT_ANYOBJECT)"},
        {ZARCHIVEXML_READOBJECT_ANYOBJECT_WRONGCLASSID, true, "ZArchiveXML::ReadObject(ZAnyObject* argument) Error  \n\t Class ID of argument is not equal to class ID of object in file with the same tag \n\t (ZARCHIVEXML_READOBJECT_ANYOBJECT_WRONGCLASSID)"},
        {ZARCHIVEXML_READOBJECT_ANYOBJECT_RUNTIMEINSTANTIATIONFAILED, true, "ZArchiveXML::ReadObject(ZAnyObject*) Error  \n\t Instantiation of object failed\n\t (ZARCHIVEXML_READOBJECT_ANYOBJECT_RUNTIMEINSTANTIATIONFAILED)"},
        {ZARCHIVEXML_READOBJECT_ANYOBJECT_NOMEMORYALLOCATED, true, "ZArchiveXML::ReadObject(ZAnyObject& argument) Error  \n\t &argument==0 \n\t (ZARCHIVEXML_READOBJECT_ANYOBJECT_NOMEMORYALLOCATED)"},
        {ZARCHIVEXML_READOBJECT_ANYOBJECT_OBJECTNOTFOUND, true, "ZArchiveXML::ReadObject(ZAnyObject*) Error  \n\t Object not found in archive\n\t (ZARCHIVEXML_READOBJECT_ANYOBJECT_OBJECTNOTFOUND)"},
        {ZARCHIVEXML_READOBJECT_ANYOBJECTARRAY, false, "ZArchiveXML::ReadObject(ZAnyObject*) Error  \n\t (ZARCHIVEXML_READOBJECT_ANYOBJECTARRAY)"},
        {ZARCHIVEXML_READOBJECT_ANYOBJECTARRAY_NOMEMORY, true, "ZArchiveXML::ReadObject(ZAnyObject*& objectArray) Error  \n\t &objectArray ==0 \n\t (ZARCHIVEXML_READOBJECT_ANYOBJECTARRAY_NOMEMORY)"},
        {ZARCHIVEXML_READOBJECT_ANYOBJECTARRAY_ARRAYELEMENTNOTFOUND, true, "ZArchiveXML::ReadObject(ZAnyObject** objectArray) Error  \n\t An array element not found\n\t (ZARCHIVEXML_READOBJECT_ANYOBJECTARRAY_ARRAYELEMENTNOTFOUND)"},
        {ZARCHIVEXML_READOBJECT_ANYOBJECTARRAY_OBJECTNOTFOUND, true, "ZArchiveXML::ReadObject(ZAnyObject** objectArray) Error  \n\t objectArray not found in archive\n\t(ZARCHIVEXML_READOBJECT_ANYOBJECTARRAY_OBJECTNOTFOUND)"},
        {ZARCHIVEXML_READFIXEDARRAY, false, "ZArchiveXML::ReadFixedArray(string settingName, T *value, int size) Error  \n\t (ZARCHIVEXML_READFIXEDARRAY)"},
        {ZARCHIVEXML_READFIXEDARRAY_NOMEMORY, false, "ZArchiveXML::ReadFixedArray(string settingName, T *value, int size) Error  \n\t value == 0 \n\t (ZARCHIVEXML_READFIXEDARRAY_NOMEMORY)"},
        {ZARCHIVEXML_READFIXEDARRAY_SIZEMISMATCH, false, "ZArchiveXML::ReadFixedArray(string settingName, T *value, int size) Error  \n\t Could not find object in archive \n \t (ZARCHIVEXML_READFIXEDARRAY_SIZEMISMATCH)"},
        {ZARCHIVEXML_READOBJECT_T_NOMEMORYALLOCATED, false, "ZArchiveXML::ReadObject(T* value) Error  \n\t value==0 \n\t (ZARCHIVEXML_READOBJECT_T_NOMEMORYALLOCATED)"},
        {ZARCHIVEXML_READOBJECT_T_OBJECTNOTFOUND, true, "ZArchiveXML::ReadObject(T*) Error  \n\t Could not find object in archive \n\t (ZARCHIVEXML_READOBJECT_T_OBJECTNOTFOUND)"},
        {ZARCHIVEXML_WRITEOBJECT_ANYOBJECT, false, "ZArchiveXML::WriteObject(ZAnyObject*) Error  \n\t (ZARCHIVEXML_WRITEOBJECT_ANYOBJECT)"},
        {ZARCHIVEXML_WRITEOBJECT_READONLY_ARCHIVE, true, "ZArchiveXML::WriteObject() Error \n\t Archive opened as read-only. (ZARCHIVEXML_WRITEOBJECT_READONLY_ARCHIVE)"},
        {ZARCHIVEXML_WRITEARRAY, false, "ZArchiveXML::WriteObject(T*) Error  \n\t (ZARCHIVEXML_WRITEARRAY)"},
        {ZARCHIVEXML_WRITEOBJECT_ZANYOBJECTARRAY, false, "ZArchiveXML::WriteObject(ZAnyObject**,int size) Error  \n\t (ZARCHIVEXML_WRITEOBJECT_ZANYOBJECTARRAY)"},
        {ZARCHIVEXML_WRITEMATRIX, false, "ZArchiveXML::WriteMatrix() Error  \n\t (ZARCHIVEXML_WRITEMATRIX)"},
        {ZARCHIVEXML_WRITEMATRIX_INVALID_SIZE, false, "ZArchiveXML::WriteMatrix(size,columns) Error  \n\t size%columns != 0\n\t (ZARCHIVEXML_WRITEMATRIX_INVALID_SIZE)"},
        {ZARCHIVEXML_CLOSE, false, "ZArchiveXML::Close() Error  \n\t (ZARCHIVEXML_CLOSE)"},
        {ZARCHIVEXML_OPEN, false, "ZArchiveXML::Open() Error  \n\t (ZARCHIVEXML_OPEN)"},
        {ZARCHIVEXML_OPEN_FILECREATIONFAILED, false, "ZArchiveXML::Open() Error  \n\t File does not exist. Error creating new file\n\t (ZARCHIVEXML_OPEN_FILECREATIONFAILED)"},
        {ZARCHIVEXML_OPEN_FILECLOSEFAILED, true, "ZArchiveXML::Open() Error  \n\t Error closing file ${filepath}.\n\t (ZARCHIVEXML_OPEN_FILECLOSEFAILED)"},
        {ZARCHIVEXML_OPEN_NOFILENAME, true, "ZArchiveXML::Open() Error  \n\t No file name specified\n\t (ZARCHIVEXML_OPEN_NOFILENAME)"},
        {ZARCHIVEXML_OPEN_NOFILEFORREADING, true, "ZArchiveXML::Open() Error  \n\t The file ${filepath} does not exist\n\t (ZARCHIVEXML_OPEN_NOFILEFORREADING)"},
        {ZARCHIVEXML_XMLPARSER, true, "ZArchiveXML::Open() Error  \n\t The XML document in the file  ${filepath} is not well-formed. \n\t Offending text: ${xmlError} \n\t (ZARCHIVEXML_XMLPARSER)"},
        {ZARCHIVEXML_WRITESIMPLECONTAINER, false, "ZArchiveXML::WriteContainer() Error. (ZARCHIVEXML_WRITESIMPLECONTAINER)"},
        {ZARCHIVEXML_READARRAY, false, "ZArchiveXML::ReadArray() Error  \n\t (ZARCHIVEXML_READARRAY)"},
        {ZARCHIVEXML_READMAP, false, "ZArchiveXML::ReadMap() Error. (ZARCHIVEXML_READMAP)"},
        {ZARCHIVEXML_READOBJECTCONTAINER, false, "ZArchiveXML::ReadObjectContainer() Error. (ZARCHIVEXML_READOBJECTCONTAINER)"},
        {ZARCHIVEXML_READOBJECTCONTAINER_ELEMENTNOTFOUND, false, "ZArchiveXML::ReadObjectContainer() Error. (ZARCHIVEXML_READOBJECTCONTAINER_ELEMENTNOTFOUND)"},
        {ZARCHIVEXML_READOBJECTMAP, false, "ZArchiveXML::ReadObjectMap() Error. (ZARCHIVEXML_READOBJECTMAP)"},
        {ZARCHIVEXML_READOBJECTMAP_VALUENOTFOUND, false, "ZArchiveXML::ReadObjectMap() Error. (ZARCHIVEXML_READOBJECTMAP_VALUENOTFOUND)"},
        {ZARCHIVEXML_CLOSE_SAVE_FAILED, true, "ZArchiveXML::Close() Error  \n\t Could not save the archive to file \n\t (ZARCHIVEXML_CLOSE_SAVE_FAILED)"},
        {ZARCHIVEXML_READMATRIX, false, "ZArchiveXML::ReadMatrix() Error  \n\t (ZARCHIVEXML_READMATRIX)"},
        {ZARCHIVEXML_READMATRIX_INVALID_SIZE, false, "ZArchiveXML::ReadMatrix(size,columns) Error\n\t size%columns != 0 \n\t(ZARCHIVEXML_READMATRIX_INVALID_SIZE)"},
        {ZARCHIVEXML_READMATRIX_NOMEMORY, false, "ZArchiveXML::ReadMatrix() Error \n\t No memory allocated for the object \n\t (ZARCHIVEXML_READMATRIX_NOMEMORY)"},
        {ZARCHIVEXML_READMATRIX_OBJECTNOTFOUND, true, "ZArchiveXML::ReadMatrix() Error  \n\t Object missing from the input file \n\t (ZARCHIVEXML_READMATRIX_OBJECTNOTFOUND)"},
        {ZARCHIVEXML_READOBJECTPOLYMORF_ANYOBJECT, false, "ZArchiveXML::ReadPolymorfObject() Error  \n\t (ZARCHIVEXML_READOBJECTPOLYMORF_ANYOBJECT)"},
        {ZARCHIVEXML_READOBJECTPOLYMORF_ANYOBJECT_INSTANCE, true, "ZArchiveXML::ReadPolymorfObject() Error  \n\t (ZARCHIVEXML_READOBJECTPOLYMORF_ANYOBJECT_INSTANCE)"},
        {ZARCHIVEXML_READFIXEDARRAY_OBJECTNOTFOUND, false, "ZArchiveXML::ReadFixedArray() Error  \n\t (ZARCHIVEXML_READFIXEDARRAY_OBJECTNOTFOUND)"},
        {ZARCHIVEXML_READARRAY_OBJECTNOTFOUND, true, "ZArchiveXML::ReadArray() Error  \n\t (ZARCHIVEXML_READARRAY_OBJECTNOTFOUND)"},
        {ZARCHIVEXML_READARRAY_NOMEMORY, true, "ZArchiveXML::ReadArray() Error  \n\t (ZARCHIVEXML_READARRAY_NOMEMORY)"},
        {ZARCHIVEXML_INVALID_TAGNAME, true, "ZArchiveXML::CreateXmlTag() Error  \n\t The name for the setting contains invalid characters.\n\t (ZARCHIVEXML_INVALID_TAGNAME)"},
        {ZARCHIVEXML_CLOSE_OPENFILE_FAILED, true, "ZArchiveXML::Close() Error  \n\t Could not open file for writing \n\t File might be write protected \n\t (ZARCHIVEXML_CLOSE_OPENFILE_FAILED)"},
        {ZARCHIVEXML_READOBJECT_NOFLTMATRIX, true, "ZArchiveXML::ReadObject(FltMatrix*) Error  \n\t Failed to read matrix. \n\t (ZARCHIVEXML_READOBJECT_NOFLTMATRIX)"},
        {ZARCHIVEXML_SETCONTENTS_MALFORMEDXML, true, "ZArchiveXML::SetContents() Error  \n\t XML document is not well-formed. \n\t (ZARCHIVEXML_SETCONTENTS_MALFORMEDXML)"},
        {ZARCHIVEXML_OPEN_NOWRITEPERMISSION, false, "ZArchiveXML::Open() Error  \n\t (ZARCHIVEXML_OPEN_NOWRITEPERMISSION)"},
        {ZARCHIVEXML_READCONTAINER_OBJECTNOTFOUND, true, "ZArchiveXML::ReadContainer() Error  \n\t Container element not found. \n\t (ZARCHIVEXML_READCONTAINER_OBJECTNOTFOUND)"},
        {ZARCHIVEXML_WRITEOBJECT_ZEROCHARACTER, true,
         "ZArchiveXML::WriteObject() Error \n\t The text holds a zero character, which the document cannot carry. "
         "(ZARCHIVEXML_WRITEOBJECT_ZEROCHARACTER)"},
        {ZARCHIVEXML_CLOSE_TOOLARGE, true,
         "ZArchiveXML::Close() Error \n\t The archive takes ${bytes} bytes, more than the ${maxBytes} bytes a settings "
         "file may hold. The file was kept as it was. (ZARCHIVEXML_CLOSE_TOOLARGE)"},
    };
    // The returned view owns nothing. It stays valid after the return because the table is static,
    // and it takes its length from the array, so a new row needs no count changed here. Being
    // constexpr, the table is ready before any dynamic initialiser runs, so registration can also
    // start from a namespace-scope constant.
    return kTexts;
}

}  // namespace

// Runs the whole sequence inside the initialiser of a local static, so the first call does the
// work and later calls find it done. No result of a step is looked at here. A new part of the
// archive that has texts or classes to register belongs in this sequence, after core.
void RegisterArchiveLibrary()
{
    // The language runs this initialiser once even when several threads call at the same time; the
    // others wait until it ends. If a step throws, the static counts as not initialised and the
    // next call starts again from the first step, repeating those already done. No step may call
    // RegisterArchiveLibrary on the same thread, because entering an initialiser that is still
    // running is undefined behaviour.
    static const bool registered = [] {
        // Core comes first because the error map filled next belongs to it, and so that a program
        // calling only the archive's registration has core registered as well.
        RegisterCoreLibrary();
        // Hands all rows over in one call on the process-wide map, so the texts reach the users of
        // that map and not just the archive.
        ZErrorMap::GetInstance().AddEntries(ArchiveXmlErrorTexts());
        // The value error texts are kept apart from the table above. The registration test expects
        // the codes 107400 and 107401 to stay unknown to the map, so adding a text for either
        // would fail it.
        AddValueErrorTexts();
        // core's dumps and exports that write archives.
        RegisterLoggerBinaryDump();
        RegisterErrorMapExport();
        // The value carries no meaning; the static needs something to be initialised with.
        return true;
    }();
    (void)registered;
}
