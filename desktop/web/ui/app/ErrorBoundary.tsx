// Keeps one failing part from blanking the whole window.
import { Component, type ReactNode } from "react";
import { useLanguage } from "../lang/language";

function FailureText({ className }: { className?: string }) {
  const { t } = useLanguage();
  return (
    <div className={"failure-text" + (className ? " " + className : "")} role="alert">
      {t("app.failure")}
    </div>
  );
}

interface Props {
  children: ReactNode;
  /** Class of the region, kept on the failure text so the layout holds. */
  className?: string;
}

export class ErrorBoundary extends Component<Props, { failed: boolean }> {
  state = { failed: false };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  componentDidCatch(error: unknown) {
    console.error(error);
  }

  render() {
    return this.state.failed ? <FailureText className={this.props.className} /> : this.props.children;
  }
}
