#pragma once
// The filter dialogs' track bar: a horizontal slider with ticks below that also marks one value on
// its track, the setting at which the filter changes nothing, so the user can find it again.

#include <QSlider>

class TFilterTrackBar : public QSlider
{
    Q_OBJECT
public:
    explicit TFilterTrackBar(QWidget *Parent = nullptr);
    int NeutralMark() const { return FNeutralMark; }
    void SetNeutralMark(int Value);
    // Where the mark's tip is drawn, in the slider's coordinates (for tests).
    QPoint NeutralMarkPoint() const;

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    int FNeutralMark = 0;
};
