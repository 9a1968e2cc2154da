#pragma once
// What the dashboard shows for the current month, today and this week, read in one load.
#include <QList>
#include <QString>

namespace qw {

class SqlValue;

struct LowStockItem {
    QString name;
    int quantity = 0;
    bool operator==(const LowStockItem&) const = default;
};

struct RecentJobItem {
    QString id;
    QString title;
    QString clientName;
    QString status;
    double price = 0;
    bool operator==(const RecentJobItem&) const = default;
};

struct UpcomingTodoItem {
    QString id;
    QString task;
    QString dueDate;   // the stored ISO text
    QString priority;  // decimal digits; "0" when unreadable
    bool operator==(const UpcomingTodoItem&) const = default;
};

struct DashboardData {
    double monthRevenue = 0;
    double todayRevenue = 0;
    double cashRevenue = 0;
    double digitalRevenue = 0;
    double potentialRevenue = 0;
    double monthExpenses = 0;
    double netProfit = 0;
    double marginPercent = 0;
    int monthJobCount = 0;
    int doneJobCount = 0;
    int pendingJobCount = 0;
    int activeJobCount = 0;
    int overdueJobCount = 0;
    double completionRate = 0;
    int weekJobCount = 0;
    int weekDoneCount = 0;
    int clientCount = 0;
    double receivables = 0;
    int overdueInvoiceCount = 0;
    QList<LowStockItem> lowStockItems;
    int lowStockCount = 0;
    QList<RecentJobItem> recentJobs;
    QList<UpcomingTodoItem> upcomingTodos;
};

// Readers for raw SQL values that never fail: null and unreadable values are 0. An integer
// reader truncates other numbers toward zero and parses texts as whole numbers only.
int parseIntLoose(const SqlValue& value);
double parseDoubleLoose(const SqlValue& value);

}  // namespace qw
