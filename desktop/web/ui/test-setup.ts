// Testing Library's waits (waitFor, findBy…) give up after one second by default, which a busy
// machine can take for a single render: they wait as long as a test may run.
import { configure } from "@testing-library/dom";
import { afterEach } from "vitest";
import { forgetLoadedImages } from "./markdown/loaded-images";

configure({ asyncUtilTimeout: 60_000 });

// Loaded web images last the session: each test starts a fresh one.
afterEach(() => forgetLoadedImages());
