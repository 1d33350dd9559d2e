#pragma once
// Error codes of the 6D probe library (module 1410). The library reports
// success by its results (1 success, 0 failure); where a
// failure starts it also raises one of these in the calling thread's error
// tree, so that the program shows the same error the log holds.

enum : int {
    PROBELIB_READOBJECT = 141001,             // a keyword text did not read
    PROBELIB_READOBJECT_TOODEEP = 141002,     // objects nested deeper than the reader allows
    PROBELIB_READOBJECTFROMFILE = 141003,     // "While reading" a file
    PROBELIB_WRITETOFILE = 141004,            // an object could not be stored
    PROBELIB_OPENFORREADING = 141005,         // a file did not open for reading
    PROBELIB_FILENOTFOUND = 141006,           // not found in a search path
    PROBELIB_FATALERROR = 141007,             // the library met an error it cannot go on from
    PROBELIB_FILEREGISTER_FULL = 141008,
    PROBELIB_DEVICEREGISTER_FULL = 141009,
    PROBELIB_DEVICE_NOTREGISTERED = 141010,
    PROBELIB_DATAFILE_ENDLOOP = 141011,       // "#endloop" without an open loop
    PROBELIB_DATAFILE_LOOPDEPTH = 141012,     // loops nested deeper than 10
    PROBELIB_TOOMANYCHANNELS = 141013,        // a device or probe beyond the channel limit
    PROBELIB_KEYTRIGGERLIST_FULL = 141014,
    PROBELIB_TEXTTOOLONG = 141015,            // a key list or file name beyond its limit
    PROBELIB_CALIBRATETIP_NOMODEL = 141016,   // frames did not chain into one model
    PROBELIB_CALIBRATETIP_NOPIVOT = 141017,   // the pivot fit found no centre
    PROBELIB_MARKERLIST = 141018,             // marker list beyond the device's channels
    PROBELIB_ERRORLOG = 141019,               // "ERROR.LOG" could not be opened
    PROBELIB_PARALLELMOTIONS = 141020,        // two axis motions along one direction
};

// Error codes of the probe calibration program Ostrel (module 1411).
enum : int {
    OSTREL_SAVE_TIPNUMBER = 141101,    // a tip number outside 1 to 9 is not stored
    OSTREL_SAVE_SERIAL = 141102,       // the probe file belongs to another probe
    OSTREL_SAVE_NOSERIAL = 141103,     // the probe file's name gives no serial number
    OSTREL_SAVE = 141104,              // the calibrated tip was not stored
    OSTREL_IMPORT = 141105,            // the probe file did not read
    OSTREL_IMPORT_NOTIP = 141106,      // the probe file holds no model of the tip
    OSTREL_SAVE_CHANGED = 141107,      // the probe file changed after Ostrel read it
};
