#pragma once
// What the picture view needs to know about the screen: its colour depth, its gamma and the size
// of the scroll bars. The Qt implementation asks the primary screen and the application style each time;
// tests install a fake to see how the view behaves on 4- and 8-bit screens.

class TScreenInfo
{
public:
    virtual ~TScreenInfo() = default;
    // Bits per pixel of the screen (4, 8, 16, 24, 32).
    virtual int ColorDepth() const = 0;
    // The gamma the screen shows stored values with; pictures are corrected towards it on loading.
    virtual double DisplayGamma() const = 0;
    // Height of a horizontal scroll bar and width of a vertical one, in pixels.
    virtual int HorzScrollBarHeight() const = 0;
    virtual int VertScrollBarWidth() const = 0;
    // Logical dots per inch the desktop lays text out with, the mean of the screen's horizontal and
    // vertical ones: dialogs built in code scale their pixel layout by it, and metafiles take their
    // natural size in pixels from it. Safe on any thread.
    virtual int LogicalDpi() const = 0;
};

class TQtScreenInfo : public TScreenInfo
{
public:
    int ColorDepth() const override;
    double DisplayGamma() const override;
    int HorzScrollBarHeight() const override;
    int VertScrollBarWidth() const override;
    int LogicalDpi() const override;
};

// A screen with fixed values.
class TFakeScreenInfo : public TScreenInfo
{
public:
    explicit TFakeScreenInfo(int Depth = 24, int ScrollBar = 16, double Gamma = 2.2, int Dpi = 96)
        : FDepth(Depth), FScrollBar(ScrollBar), FGamma(Gamma), FDpi(Dpi)
    {
    }
    int ColorDepth() const override { return FDepth; }
    double DisplayGamma() const override { return FGamma; }
    int HorzScrollBarHeight() const override { return FScrollBar; }
    int VertScrollBarWidth() const override { return FScrollBar; }
    int LogicalDpi() const override { return FDpi; }
    void SetColorDepth(int Depth) { FDepth = Depth; }
    void SetLogicalDpi(int Dpi) { FDpi = Dpi; }

private:
    int FDepth;
    int FScrollBar;
    double FGamma;
    int FDpi;
};

// The installed screen: the Qt one unless a test installed another. Installed on the user-interface
// thread before loads start; the metafile readers ask it for LogicalDpi from their loading thread,
// which the Qt one answers from what the user-interface thread saw of the screen.
const TScreenInfo &ScreenInfo();

// Installs Info for its lifetime and puts the previous one back after.
class TScreenInfoOverride
{
public:
    explicit TScreenInfoOverride(const TScreenInfo &Info);
    ~TScreenInfoOverride();
    TScreenInfoOverride(const TScreenInfoOverride &) = delete;
    TScreenInfoOverride &operator=(const TScreenInfoOverride &) = delete;

private:
    const TScreenInfo *FPrevious;
};
