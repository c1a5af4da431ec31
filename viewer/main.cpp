#include <QApplication>
#include <QMessageBox>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Morvane");
    QApplication::setOrganizationName("Brenmoor");
    QMessageBox::information(nullptr, "Morvane", "The viewer is not built yet.");
    return 0;
}
