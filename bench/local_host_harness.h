#pragma once

// The host tests' in-process host and its clients over loopback, as a
// benchmark's harness: the fixture without a test of its own.

#include "qorsdl/src/host/tests/local_host_fixture.h"

namespace qor::bench {

class LocalHostHarness : public qorsdl::test::LocalHostTest {
public:
    void TestBody() override {}
    // The player joins and the host has placed his unit.
    bool joinPlaced(qorsdl::LocalHost& host, qorsdl::test::LoopbackPlayer& p) {
        return join(host, p) && playUntil(host, {&p}, [&] { return p.client.localPositionKnown; });
    }
};

} // namespace qor::bench
