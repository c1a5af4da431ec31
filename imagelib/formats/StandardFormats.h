#pragma once

// Starts the picture library and registers every built-in reader and writer, in their fixed
// order. Safe to call from several places and threads: it runs once.
void RegisterStandardFileFormats();
