#pragma once
// The font combo: a tree combo listing the font families the system has, each with a glyph for its
// kind, the most recently chosen fonts at the top above a line, and a preview hint that writes the
// hovered or selected font's name in that font. Its value is its text, the chosen family name.

#include "tools/controls/mcToolTip.h"
#include "tools/controls/mcTreeCombo.h"

#include <QFontDatabase>
#include <QStringList>

#include <functional>
#include <vector>

class TmcCustomFontCombo;

// Outline fonts are drawn with the TrueType glyph; the platform has no printer-only fonts, and the
// rest (bitmap fonts) get no glyph.
enum class TmcComboFontType { mcftPrinter, mcftTrueType, mcftOther };

// What the font database reports of one family.
struct TmcFontFamilyInfo
{
    QString Family;
    bool Scalable = true;
    bool SmoothlyScalable = true;
    bool BitmapScalable = false;
    bool FixedPitch = false;
    bool Private = false;
    QList<QFontDatabase::WritingSystem> WritingSystems;
};

using TmcFontSource = std::function<std::vector<TmcFontFamilyInfo>()>;
// The families QFontDatabase knows, in its order.
std::vector<TmcFontFamilyInfo> SystemFontFamilies();

class TmcFontPopupNode : public TmcTreeComboTreeNode
{
public:
    using TmcTreeComboTreeNode::TmcTreeComboTreeNode;
    bool IsRecent() const { return FIsRecent; }
    void SetIsRecent(bool Value) { FIsRecent = Value; }

private:
    bool FIsRecent = false;
};

class TmcFontPopupTreeView : public TmcPopupTreeView
{
    Q_OBJECT
public:
    // Made while the font combo is still being constructed: it is asked for as a font combo later.
    TmcFontPopupTreeView(TmcCustomTreeCombo *Combo, QWidget *Parent);

protected:
    void PaintNode(TmcTreeNode *Node, QRect Rect, TmcItemStates State) override;
};

// The glyphs of the font kinds: 0 TrueType, 1 printer. One list serves every font combo.
const TImageList *FontGlyphs();

class TmcCustomFontCombo : public TmcCustomTreeCombo
{
    Q_OBJECT
    Q_PROPERTY(bool ImmediateHints READ ImmediateHints WRITE SetImmediateHints)
    Q_PROPERTY(int MaxMRU READ MaxMRU WRITE SetMaxMRU)
    Q_PROPERTY(bool PreLoad READ PreLoad WRITE SetPreLoad)
    Q_PROPERTY(bool ShowFontHint READ ShowFontHint WRITE SetShowFontHint)
    Q_PROPERTY(QStringList RecentFonts READ RecentFonts WRITE SetRecentFonts)

public:
    explicit TmcCustomFontCombo(QWidget *Parent = nullptr);
    ~TmcCustomFontCombo() override;

    bool ImmediateHints() const { return FImmediateHints; }
    void SetImmediateHints(bool Value) { FImmediateHints = Value; }
    int MaxMRU() const { return FMaxMRU; }
    void SetMaxMRU(int Value);
    bool PreLoad() const { return FPreLoad; }
    void SetPreLoad(bool Value) { FPreLoad = Value; }
    bool ShowFontHint() const { return FShowFontHint; }
    void SetShowFontHint(bool Value) { FShowFontHint = Value; }
    const QStringList &RecentFonts() const { return FRecentFonts; }
    void SetRecentFonts(const QStringList &Value);
    // Where the families come from; the font database unless a test gives its own.
    void SetFontSource(TmcFontSource Source) { FFontSource = std::move(Source); }

    virtual void Reload(bool RecentOnly);
    // Loads the families unless they are loaded.
    void LoadIfNeeded();
    virtual void AddRecentFont(const QString &Name);
    TmcTreeNode *GetFirstNode() override;
    void DropDown() override;
    void CloseUp(bool Select) override;
    // Switches the application's hint class, with ImmediateHints dropping the pause for the tool tip.
    void SetHintWindowClass(THintWindowClass Class);
    const QString &TreeHint() const { return FTreeHint; }

    // OnAddFont: Accept false keeps the family out of the list.
    std::function<void(TmcCustomFontCombo *, const QString &, TmcComboFontType, const TmcFontFamilyInfo &, bool &)>
        OnAddFont;
    // OnGenerateFontHint: may change the hint text and the font it is written in.
    std::function<void(TmcCustomFontCombo *, const QString &, QString &, QFont &)> OnGenerateFontHint;

protected:
    virtual void AddFontNode(const TmcFontFamilyInfo &Info);
    virtual void DoGenerateFontHint(const QString &FontName, QString &Hint, QFont &Font);
    virtual void TrimRecentFonts();
    virtual void RemoveRecentNodes();
    virtual void AddRecentNodes();
    virtual void TreeMouseMove(const QPoint &Pos);
    virtual void TreeChange(TmcTreeNode *Node);
    virtual bool DoAddFont(const QString &FontName, TmcComboFontType Kind, const TmcFontFamilyInfo &Info);
    bool KeyPress(const QString &Char) override;
    void showEvent(QShowEvent *Event) override;

private:
    int RecentNodeCount() const;
    // Gives back the hint class and pause the open list took, once.
    void RestoreHintWindowClass();

    THintWindowClass FSavedHintClass = nullptr;
    QString FSavedSelection;
    bool FImmediateHints = false;
    int FMaxMRU = 6;
    int FSavedHintPause = 0;
    bool FHintPauseSaved = false;
    bool FPreLoad = false;
    bool FPreLoaded = false;
    QStringList FRecentFonts;
    bool FShowFontHint = true;
    TmcFontSource FFontSource = &SystemFontFamilies;
    // The preview hint of the popup selection, and where the pointer last was over the list.
    QString FTreeHint;
    QPoint FHintPos;
    bool FMouseInTree = false;
};

class TmcFontCombo : public TmcCustomFontCombo
{
    Q_OBJECT
public:
    using TmcCustomFontCombo::TmcCustomFontCombo;
};
