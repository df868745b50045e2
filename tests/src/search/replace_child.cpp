// A second process that runs Replace over a data file slowly, so that a
// test can kill it in the middle of the run.
//
// Usage: search_replace_child TABLE COLUMN TEXT
// Prints "running" once it has changed a few records, then goes on one
// record every 20 ms.

#include "search/replace_run.h"

#include <dbase/table.h>
#include <filter/filter_model.h>

#include <chrono>
#include <iostream>
#include <thread>

int main(int argc, char* argv[])
{
    if (argc != 4)
        return 2;
    dbase::Table list;
    list.open(argv[1]);
    list.setIndex({});
    list.first();
    filter::TFilterList filter;
    search::ReplaceRequest request;
    request.column = std::stoi(argv[2]);
    request.text = QString::fromUtf8(argv[3]);
    request.fromFirstRecord = true;
    search::ReplaceHooks hooks;
    hooks.progress = [](std::uint64_t walked) {
        if (walked == 5)
            std::cout << "running" << std::endl;
        if (walked >= 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };
    search::runReplace(list, filter, request, hooks);
    return 0;
}
