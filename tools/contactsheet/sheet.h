// The contact sheet's pieces. The engine does all the reading and drawing:
// models go through loadModel and the frame on a headless context, pictures
// through the image reader, the height maps through the terrain loader, and
// the moments of the show come from zept_record. The tool only arranges the
// results, labels them and writes the sheet.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One tile of the sheet: RGB bytes, top row first; empty when the engine
// could not read the file (the label says so).
struct Tile {
  std::string label;
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

// ---- The engine in this process --------------------------------------------------
// Opens the headless context and prepares the world as the program does
// (pool, tables, render state, the world's grass and sky models). The working
// directory must be a folder beside the DATA tree, as the program's is.
bool openEngine();
// Loads the models the loading script names, then draws every loaded slot
// alone in a whole frame: scene models turned three quarters, the sky domes
// from inside as the frame places them around the eye.
std::vector<Tile> modelTiles(int width, int height);
// Every file of DATA/tex and DATA/map as the image reader decodes it, scaled
// to fit the tile over a chequer where it is transparent; the height maps as
// the terrain loader reads them into the grid.
std::vector<Tile> pictureTiles(const std::string& dataRoot, int width, int height);

// ---- Moments of the show -------------------------------------------------------------
// Asks the recorder for the scene times, then for stills at a few moments of
// the loading phase and of each scene. Runs it in the working directory;
// `scratch` receives its stills and its log. False with `error` set when the
// recorder fails.
bool sceneTiles(const std::string& recorder, const std::string& scratch, int width, int height,
                std::vector<Tile>& tiles, std::string& error);

// ---- Files ------------------------------------------------------------------------------
// PNG through libpng: any PNG read as 8-bit RGB; the sheet written as RGB.
bool readPng(const std::string& path, Tile& tile);
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);
