// Exports the selected layers (or the whole document) as a 24-bit PNG with
// its colour profile, optionally reduced to 2000 pixels on the longer side.
if (app.documents.length == 0)
    return "No document";
var previous = app.activeDocument;
var reduce = %2;

function selectedLayerIndices() {
    var indices = [];
    var ref = new ActionReference();
    ref.putEnumerated(charIDToTypeID("Dcmn"), charIDToTypeID("Ordn"), charIDToTypeID("Trgt"));
    var desc = executeActionGet(ref);
    if (desc.hasKey(stringIDToTypeID("targetLayers"))) {
        var list = desc.getList(stringIDToTypeID("targetLayers"));
        for (var i = 0; i < list.count; ++i)
            indices.push(list.getReference(i).getIndex());
    }
    return indices;
}

var work;
var selected = previous.layers.length > 1 ? selectedLayerIndices() : [];
if (selected.length > 0) {
    var desc = new ActionDescriptor();
    var ref = new ActionReference();
    ref.putClass(charIDToTypeID("Dcmn"));
    desc.putReference(charIDToTypeID("null"), ref);
    var from = new ActionReference();
    from.putEnumerated(charIDToTypeID("Lyr "), charIDToTypeID("Ordn"), charIDToTypeID("Trgt"));
    desc.putReference(charIDToTypeID("Usng"), from);
    executeAction(charIDToTypeID("Mk  "), desc, DialogModes.NO);
    work = app.activeDocument;
} else {
    work = previous.duplicate("tl_temp");
}

if (reduce) {
    var w = work.width.as("px");
    var h = work.height.as("px");
    if (w > 2000 || h > 2000) {
        if (w / h > 1)
            work.resizeImage(UnitValue(2000, "px"), UnitValue(Math.round(h * 2000 / w), "px"), null,
                             ResampleMethod.BILINEAR);
        else
            work.resizeImage(UnitValue(Math.round(w * 2000 / h), "px"), UnitValue(2000, "px"), null,
                             ResampleMethod.BILINEAR);
    }
}

var options = new ExportOptionsSaveForWeb();
options.format = SaveDocumentType.PNG;
options.PNG8 = false;
options.transparency = true;
options.includeProfile = true;
work.exportDocument(new File("%1"), ExportType.SAVEFORWEB, options);
work.close(SaveOptions.DONOTSAVECHANGES);
app.activeDocument = previous;
