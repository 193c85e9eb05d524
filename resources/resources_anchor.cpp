// Keeps the resource object library non-empty before any resource set exists.
