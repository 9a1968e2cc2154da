#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Quillworth");
    QMainWindow window;
    window.setWindowTitle("Quillworth");
    window.setMinimumSize(1024, 768);
    window.resize(1280, 720);
    auto* label = new QLabel("Quillworth", &window);
    label->setAlignment(Qt::AlignCenter);
    QFont f = label->font();
    f.setPointSize(32);
    label->setFont(f);
    window.setCentralWidget(label);
    window.showMaximized();
    return app.exec();
}
