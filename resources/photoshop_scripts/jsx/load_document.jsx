// Opens the PNG as a new, unsaved document and removes the transfer file.
var file = new File("%1");
if (!file.exists)
    return "File not found";
var opened = app.open(file);
var copy = opened.duplicate();
opened.close(SaveOptions.DONOTSAVECHANGES);
app.activeDocument = copy;
file.remove();
