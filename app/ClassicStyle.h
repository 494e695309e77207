#pragma once
// The classic look the dialog template describes, on top of Qt's built-in
// "Windows" style: group titles set into the frame line, a group box
// without a title drawn as an etched horizontal rule, and a smooth progress
// bar instead of the style's blocks.
//
// Threads: the GUI thread only.
class QStyle;

// A new style object; QApplication::setStyle takes it over.
QStyle* CreateClassicStyle();
