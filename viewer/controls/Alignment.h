#pragma once
// The horizontal alignment of a text, shared by the controls that place one (status panels, printed
// headers and footers). Values in the class library's order: stored tags rely on it.

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
