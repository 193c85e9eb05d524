// Adds a Color Lookup adjustment layer that holds the table as 3DL data and
// as an ICC profile.
if (app.documents.length == 0)
    return "No document";
var profile = "%1";
var table = "%2";
var desc = new ActionDescriptor();
var ref = new ActionReference();
ref.putClass(stringIDToTypeID("adjustmentLayer"));
desc.putReference(charIDToTypeID("null"), ref);
var layer = new ActionDescriptor();
var lookup = new ActionDescriptor();
lookup.putEnumerated(stringIDToTypeID("lookupType"), stringIDToTypeID("colorLookupType"),
                     stringIDToTypeID("3DLUT"));
lookup.putString(stringIDToTypeID("name"), "Tessaloom.3dl");
lookup.putData(stringIDToTypeID("profile"), profile);
lookup.putData(stringIDToTypeID("LUT3DFileData"), table);
layer.putObject(charIDToTypeID("Type"), stringIDToTypeID("colorLookup"), lookup);
desc.putObject(charIDToTypeID("Usng"), stringIDToTypeID("adjustmentLayer"), layer);
executeAction(charIDToTypeID("Mk  "), desc, DialogModes.NO);
